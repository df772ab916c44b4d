/*
 * Turns the bundled CSV of cities into one insert statement per usable line. The text is loaded,
 * split into records and then bound to a shared SQL text; the parser drops incomplete lines, and
 * the statement builder relies on that.
 */
#include "modules/cidade/cidade_data_loader.h"

#include "shared/data_loader/asset_file.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/db_time.h"

std::vector<Batch::Statement> CidadeDataLoader::getScriptsInsertCidadesFromCsvFile()
{
    const std::vector<CidadeDto> cidades = openCsvFile();
    // One text and one time shared by every statement: the rows differ only in their values.
    const QString sql = QStringLiteral("REPLACE INTO cidade (id_cidade, data_hora_criado, codigo_cidade, descricao, "
                                       "sigla_estado) VALUES (?, ?, ?, ?, ?)");
    const QString criado = DbTime::nowText();
    std::vector<Batch::Statement> out;
    out.reserve(cidades.size());
    // Id, code and name are dereferenced without a test because the parser sets them on every
    // record it keeps. The values follow the column order of the SQL text.
    for (const CidadeDto& c : cidades)
        out.push_back({sql, {*c.base.id, criado, *c.codigoCidade, *c.descricao, c.siglaEstado.value_or(QString())}});
    return out;
}

std::vector<CidadeDto> CidadeDataLoader::openCsvFile() { return readCidadesFromFile(loadAssetData()); }

QString CidadeDataLoader::loadAssetData()
{
    return QString::fromUtf8(AssetFile::read(QString::fromLatin1(kAsset), QStringLiteral("de cidades")));
}

std::vector<CidadeDto> CidadeDataLoader::readCidadesFromFile(QStringView content)
{
    std::vector<CidadeDto> out;
    // With n line breaks there are n + 1 lines, one of them the header, so n records are the most
    // there can be.
    out.reserve(static_cast<size_t>(content.count(u'\n')));
    QString clean;
    QStringView f[4];
    bool header = true;
    // Views into the text: only the three kept fields of a kept line become strings.
    for (QStringView line : content.tokenize(u'\n')) {
        if (header) {
            header = false;
            continue;
        }
        // A carriage return would otherwise stay on the last field. `clean` is declared outside
        // the loop because the line and its fields are views into it.
        if (line.contains(u'\r')) {
            clean = line.toString();
            clean.remove(QLatin1Char('\r'));
            line = clean;
        }
        int n = 0;
        for (QStringView field : line.tokenize(u',')) {
            // Fields after the fourth are ignored. Every comma splits, as quotes have no special
            // meaning.
            if (n == 4) break;
            f[n++] = field;
        }
        // The array is reused, so a short line would otherwise keep fields from the one before.
        for (int i = n; i < 4; ++i) f[i] = {};
        bool ok = false;
        const int codigo = f[2].toInt(&ok);
        // Needs an id, a name and a numeric code; the state may be empty. "7,SP,3550308,Centro" is
        // kept, while "7,SP,,Centro" and a blank last line are skipped.
        if (f[0].isEmpty() || f[3].isEmpty() || !ok) continue;
        CidadeDto c;
        c.base.id = f[0].toString();
        c.siglaEstado = f[1].toString();
        c.codigoCidade = codigo;
        c.descricao = f[3].toString();
        out.push_back(std::move(c));
    }
    return out;
}

