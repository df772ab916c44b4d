/*
 * Turns the bundled CSV of cities into insert statements for a batch. The text is split into lines
 * and fields, the usable rows become records, and each record is bound to one shared SQL text.
 * Nothing is executed here: the caller receives the statements.
 */
#include "shared/data_loader/cidade_data_loader.h"

#include "shared/data_loader/asset_file.h"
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
    for (const CidadeDto& c : cidades)
        out.push_back({sql, {*c.base.id, criado, *c.codigoCidade, *c.descricao, c.siglaEstado.value_or(QString())}});
    return out;
}

std::vector<CidadeDto> CidadeDataLoader::openCsvFile() { return readCidadesFromFile(loadAssetData()); }

QList<QStringList> CidadeDataLoader::loadAssetData()
{
    const QString text = QString::fromUtf8(AssetFile::read(QString::fromLatin1(kAsset), QStringLiteral("de cidades")));
    QList<QStringList> lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        QString clean = line.toString();
        // With CRLF line endings the carriage return would otherwise stay attached to the last
        // field.
        clean.remove(QLatin1Char('\r'));
        lines.append(clean.split(QLatin1Char(',')));
    }
    return lines;
}

std::vector<CidadeDto> CidadeDataLoader::readCidadesFromFile(const QList<QStringList>& lines)
{
    std::vector<CidadeDto> out;
    out.reserve(static_cast<size_t>(lines.size()));
    // Starts at 1 to skip the header line; an empty list never enters the loop.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList& f = lines[i];
        const QString id = f.value(0);
        // value() yields an empty string past the end of a short row, so a blank line is skipped
        // below instead of failing on an index.
        const QString descricao = f.value(3);
        bool ok = false;
        const int codigo = f.value(2).toInt(&ok);
        if (id.isEmpty() || descricao.isEmpty() || !ok) continue;
        CidadeDto c;
        c.base.id = id;
        c.siglaEstado = f.value(1);
        c.codigoCidade = codigo;
        c.descricao = descricao;
        out.push_back(std::move(c));
    }
    return out;
}
