/*
 * Each query opens its own simple connection through readOr and turns a failure into a default, so
 * these calls still answer when the database is damaged. The repair works on files instead: it
 * closes the shared connection, salvages rows into a sibling file, tests that file and then swaps
 * the two by renaming. The order matters because each rename needs its target name to be free. The
 * failures it handles reach the caller as AppException with one common prefix.
 */
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_repository_local.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"
#include "shared/sqflite/database_candidate.h"
#include "shared/sqflite/database_salvage.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// If opening the connection or fn throws, the caller gets fallback, so getDadosSincronizacao
// answers 0 both for an empty table and for one that can't be read.
template <typename T, typename Fn>
T readOr(T fallback, Fn&& fn)
{
    try {
        auto db = SQFLiteHelper::getDbSimple();
        return fn(*db);
    } catch (...) {
        return fallback;
    }
}

// SQLite finds these side files by name alone, so they have to be moved or deleted along with
// their database.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

void removeCompanions(const QString& path)
{
    for (const char* s : kCompanions) QFile::remove(path + QLatin1String(s));
}

void removeWithCompanions(const QString& path)
{
    QFile::remove(path);
    removeCompanions(path);
}

// Replaces only the last ".db", so dados.db with "_corrompido.db" becomes dados_corrompido.db in
// the same folder. The path must contain ".db".
QString replaceDb(const QString& path, const QString& with)
{
    QString out = path;
    out.replace(out.lastIndexOf(QStringLiteral(".db")), 3, with);
    return out;
}

}  // namespace

int ErroInicializacaoAppRepositoryLocal::getDadosSincronizacao() const
{
    return readOr(0, [](Database& db) { return db.scalar(QStringLiteral("SELECT COUNT(*) as count FROM sincronizacao;")).toInt(); });
}

CpfCnpjEmail ErroInicializacaoAppRepositoryLocal::getCpfCnpjEmail() const
{
    return readOr(CpfCnpjEmail{}, [](Database& db) {
        const auto rows = db.query(QStringLiteral("SELECT cpf_cnpj, email FROM dados_empresa WHERE data_hora_deletado IS NULL;"));
        if (rows.empty()) return CpfCnpjEmail{};
        return CpfCnpjEmail{rows.front().optText(u"cpf_cnpj"), rows.front().optText(u"email")};
    });
}

InfoReenvioEmail ErroInicializacaoAppRepositoryLocal::getInfoReenvioEmailRestauracaoBackup() const
{
    return readOr(InfoReenvioEmail{}, [](Database& db) {
        const auto rows = db.query(QStringLiteral(
            "SELECT data_hora_ultimo_reenvio_email_restaurar_backup, qtd_reenvio_email_restaurar_backup FROM app_config "
            "WHERE data_hora_deletado IS NULL;"));
        if (rows.empty()) return InfoReenvioEmail{};
        return InfoReenvioEmail{DbTime::fromVariant(rows.front().value(u"data_hora_ultimo_reenvio_email_restaurar_backup")),
                                static_cast<int>(rows.front().integer(u"qtd_reenvio_email_restaurar_backup"))};
    });
}

void ErroInicializacaoAppRepositoryLocal::updateInfoReenvioEmailRestauracaoBackup(const std::optional<QDateTime>& quando,
                                                                                  int quantidade) const
{
    // The bound values follow the placeholders, count first, not the order of the parameters. A
    // write that throws is dropped by readOr without a signal to the caller.
    readOr(0, [&](Database& db) {
        return db.execute(QStringLiteral("UPDATE app_config SET qtd_reenvio_email_restaurar_backup = ?, "
                                         "data_hora_ultimo_reenvio_email_restaurar_backup = ?"),
                          {quantidade, DbTime::toVariant(quando)});
    });
}

void ErroInicializacaoAppRepositoryLocal::restaurarBancoDeDadosCorrompido() const
{
    const auto fail = [](const QString& why) {
        throw AppException(QStringLiteral("Erro ao restaurar o banco de dados: ") + why);
    };
    const QString database = SQFLiteHelper::getPath();
    const QString movedAside = replaceDb(database, QStringLiteral("_corrompido.db"));
    const QString rebuilt = replaceDb(database, QStringLiteral("_recuperado.db"));
    // Tested before the connection is closed, so a missing file changes nothing.
    if (!QFileInfo::exists(database)) fail(QStringLiteral("Banco de dados não encontrado."));
    SQFLiteHelper::closeDb();

    // Rebuilt beside the live file and proven the way the start opens it before anything is
    // replaced; a failure leaves the damaged file where it was.
    DatabaseSalvage::Resultado salvo;
    try {
        salvo = DatabaseSalvage::recuperar(database, rebuilt);
        DatabaseCandidate::validar(rebuilt);
        // Only the success of the opening counts; the result is released at once, before the file
        // is renamed.
        DatabaseCandidate::abrirComoSistema(rebuilt).reset();
    } catch (const AppException& e) {
        removeWithCompanions(rebuilt);
        fail(e.message());
    }
    Logger::saveLogFile(QStringLiteral("Banco de dados recuperado: %1 registros copiados%2%3")
                            .arg(salvo.linhas)
                            .arg(salvo.perdas.isEmpty() ? QString() : QStringLiteral("; perdas em ") + salvo.perdas.join(QStringLiteral(", ")))
                            .arg(salvo.objetosIgnorados.isEmpty() ? QString()
                                                                  : QStringLiteral("; não recriados: ") +
                                                                        salvo.objetosIgnorados.join(QStringLiteral(", "))));

    // QFile::rename doesn't overwrite, so a copy left by an earlier repair has to go first.
    removeWithCompanions(movedAside);
    if (!QFile::rename(database, movedAside)) {
        removeWithCompanions(rebuilt);
        fail(QStringLiteral("Não foi possível mover o banco de dados corrompido."));
    }
    // A journal of the damaged file must never be applied to the rebuilt one.
    for (const char* s : kCompanions) QFile::rename(database + QLatin1String(s), movedAside + QLatin1String(s));
    removeCompanions(rebuilt);
    // The live name is free by now; if the rebuilt file can't take it, the damaged one gets its
    // name back.
    if (!QFile::rename(rebuilt, database)) {
        QFile::rename(movedAside, database);
        fail(QStringLiteral("Não foi possível substituir o banco de dados."));
    }
    // Windows forbids colons in file names, so 10:20:30.123 becomes 10-20-30.123.
    QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString finalCopy = replaceDb(movedAside, QStringLiteral("_deletado_") + stamp + QStringLiteral(".db"));
    // The repair is already in place here, so a failed rename is ignored; the copy then keeps its
    // "_corrompido" name and the next repair deletes it.
    QFile::rename(movedAside, finalCopy);
    for (const char* s : kCompanions) QFile::rename(movedAside + QLatin1String(s), finalCopy + QLatin1String(s));
}
