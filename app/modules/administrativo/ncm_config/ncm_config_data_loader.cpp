/*
 * Loads one state's IBPTax CSV into ncm_config. The UF is checked first, then the whole file is
 * read and parsed into a Leitura, and after that a transaction opens to empty the table, insert
 * the rows and record their source. A parsing error therefore surfaces before the database is
 * touched. The start-up entry point follows the same path but turns exceptions into log entries.
 */
#include "modules/administrativo/ncm_config/ncm_config_data_loader.h"

#include <cmath>

#include "modules/administrativo/ncm_config/fonte_ncm_registro.h"
#include "shared/data_loader/asset_file.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/uuid_generator.h"

#ifndef QUELVO_IBPTAX_VERSION
#error "QUELVO_IBPTAX_VERSION must be defined by the build (the version of the shipped IBPTax tables)"
#endif

namespace {

QString ufNaoEncontrada() { return QStringLiteral("Não foi possível encontrar a UF."); }

// The UF becomes part of a file name: only two letters are accepted.
QString siglaDe(const std::optional<QString>& uf)
{
    if (!uf) throw AppException(ufNaoEncontrada());
    // Normalised before the test: ' sp ' becomes SP, while 'S1' and 'SPX' are refused.
    const QString sigla = uf->trimmed().toUpper();
    const bool valida = sigla.size() == 2 && sigla[0] >= u'A' && sigla[0] <= u'Z' && sigla[1] >= u'A' && sigla[1] <= u'Z';
    if (!valida) throw AppException(ufNaoEncontrada());
    return sigla;
}

// The highest field read is number 12, counting from zero; reading a later one needs a larger
// value here.
constexpr int kCampos = 13;

// Splits at ';' into at most kCampos views; missing fields stay empty.
int campos(QByteArrayView line, QByteArrayView (&out)[kCampos])
{
    int n = 0;
    qsizetype start = 0;
    while (n < kCampos) {
        // For 'a;;c' this yields 'a', an empty field and 'c', and n is 3. Text after the
        // thirteenth field is dropped.
        const qsizetype end = line.indexOf(';', start);
        if (end < 0) {
            out[n++] = line.sliced(start);
            break;
        }
        out[n++] = line.sliced(start, end - start);
        start = end + 1;
    }
    // The caller reuses the array, so without this a short line would keep views of the line
    // before it.
    for (int i = n; i < kCampos; ++i) out[i] = {};
    return n;
}

double taxa(QByteArrayView campo, int linha, const QString& uf)
{
    bool ok = false;
    // The conversion follows the C locale whatever the system's: '13.45' is read and '13,45'
    // raises. It also accepts 'nan' and 'inf', hence the finite test.
    const double v = campo.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw AppException(QStringLiteral("Valor inválido na linha %1 da tabela IBPTax de %2: \"%3\" não é um número.")
                               .arg(linha)
                               .arg(uf, QString::fromLatin1(campo)));
    return v;
}

}  // namespace

NcmConfigDataLoader::NcmConfigDataLoader(std::shared_ptr<IFonteNcmRegistro> appConfig) : appConfig_(std::move(appConfig)) {}

QString NcmConfigDataLoader::versaoTabela() { return QStringLiteral(QUELVO_IBPTAX_VERSION); }

QString NcmConfigDataLoader::assetPath(const QString& uf)
{
    return QStringLiteral("load_data/ibptax/TabelaIBPTax") + uf + versaoTabela() + QStringLiteral(".csv");
}

NcmConfigDataLoader::Leitura NcmConfigDataLoader::openCsvFile(const QString& uf)
{
    const QByteArray bytes = AssetFile::read(assetPath(uf), QStringLiteral("da tabela IBPTax de ") + uf);
    return readNcmsConfigFromFile(bytes, uf);
}

NcmConfigDataLoader::Leitura NcmConfigDataLoader::readNcmsConfigFromFile(QByteArrayView content, const QString& uf)
{
    Leitura out;
    const QDateTime criado = QDateTime::currentDateTime();
    QByteArrayView f[kCampos];
    // Owns the bytes that `line` and the fields point to after a "\r" is removed, so it must stay
    // unchanged until they have been converted.
    QByteArray semCr;
    qsizetype start = 0;
    int numero = 0;
    // A last line without "\n" is still read. When the content ends in "\n", one more empty line
    // comes out and is dropped by the code-length test.
    while (start <= content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0) end = content.size();
        QByteArrayView line = content.sliced(start, end - start);
        start = end + 1;
        // Skipped lines and the header are counted too, so an error message gives the line's
        // position in the file, starting at 1.
        if (++numero == 1) continue;  // header
        if (line.contains('\r')) {
            semCr = line.toByteArray();
            semCr.replace("\r", "");
            line = semCr;
        }
        campos(line, f);
        // This comes before the rates are converted, so a bad rate on a line with, say, a
        // 9-character code does not stop the load.
        if (f[0].size() != 8 || f[4].isEmpty() || f[5].isEmpty() || f[6].isEmpty() || f[7].isEmpty() || f[12].isEmpty())
            continue;
        NcmConfigDto n;
        n.base.id = UuidGenerator::v1();
        n.base.dataHoraCriado = criado;
        n.siglaEstado = uf;
        n.codigoNcm = QString::fromLatin1(f[0]);
        n.excecao = QString::fromLatin1(f[1]);
        n.valorTributosNacionalFederal = taxa(f[4], numero, uf);
        n.valorTributosImportadosFederal = taxa(f[5], numero, uf);
        n.valorTributosEstadual = taxa(f[6], numero, uf);
        n.valorTributosMunicipal = taxa(f[7], numero, uf);
        // Has to come before the push_back, since an empty list is what marks the first accepted
        // line.
        if (out.registros.empty()) out.fonte = QString::fromLatin1(f[12]);
        out.registros.push_back(std::move(n));
    }
    return out;
}

int NcmConfigDataLoader::updateIbptaxFromCsvFile(const std::optional<QString>& uf)
{
    const QString sigla = siglaDe(uf);
    if (!appConfig_)
        throw AppException(QStringLiteral("As configurações do aplicativo não estão disponíveis: a fonte da tabela "
                                          "IBPTax não pode ser registrada, por isso a tabela de NCM não foi carregada."));
    const Leitura leitura = openCsvFile(sigla);
    if (leitura.registros.empty()) return 0;

    const QString sql = QStringLiteral(
        "REPLACE INTO ncm_config (id_ncm_config, data_hora_criado, codigo_ncm, excecao, sigla_estado, "
        "valor_tributos_nacional_federal, valor_tributos_importados_federal, valor_tributos_estadual, "
        "valor_tributos_municipal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The parser gives all rows the same creation time, so the first one's text serves for them
    // all. The list is not empty at this point.
    const QString criado = DbTime::toText(*leitura.registros.front().base.dataHoraCriado);
    auto db = SQFLiteHelper::getDb();
    try {
        // Immediate takes SQLite's write lock at the start, before the DELETE. The transaction
        // lives inside the try block, so it has ended by the time the handler runs.
        Transaction txn(*db, Transaction::Kind::Immediate);
        db->execute(QStringLiteral("DELETE FROM ncm_config;"));
        // Values are bound by position and must follow the column order in `sql`.
        for (const NcmConfigDto& n : leitura.registros)
            db->execute(sql, {*n.base.id, criado, n.codigoNcm, n.excecao, n.siglaEstado, n.valorTributosNacionalFederal,
                              n.valorTributosImportadosFederal, n.valorTributosEstadual, n.valorTributosMunicipal});
        appConfig_->salvarFonteNcm(leitura.fonte, txn);
        txn.commit();
    } catch (const SqliteException& e) {
        // This has to raise, because the return below would report the rows as written.
        SQFLiteHelper::throwable(e, e.stackTrace(), QStringLiteral("ncm_config"), std::nullopt, Operacao::Insert);
    }
    return static_cast<int>(leitura.registros.size());
}

bool NcmConfigDataLoader::carregarNcmSeVazio(const std::optional<QString>& uf)
{
    try {
        // Deleted rows do not count: a table holding nothing else is loaded again, and the load
        // removes them.
        const QVariant existe = SQFLiteHelper::getDb()->scalar(
            QStringLiteral("SELECT EXISTS(SELECT 1 FROM ncm_config WHERE data_hora_deletado IS NULL);"));
        if (existe.toInt() == 1) return false;
        return updateIbptaxFromCsvFile(uf) > 0;
    } catch (const AppException& e) {
        // A refused UF also ends here, as a log entry and a false result.
        Logger::saveLogFile(QStringLiteral("Falha ao carregar a tabela de NCM: ") + e.message(), Logger::currentStackTrace());
    } catch (const std::exception& e) {
        Logger::saveLogFile(QStringLiteral("Falha ao carregar a tabela de NCM: ") + QString::fromUtf8(e.what()),
                            Logger::currentStackTrace());
    }
    return false;
}
