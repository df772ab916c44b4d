/*
 * Builds the SQL that creates a table and hands it to a batch. createSql joins the column
 * definitions and table constraints into one statement, and create adds it first because the
 * indexes and seed rows need the table to exist. withBase prepares a column list for such a
 * declaration.
 */
#include "shared/sqflite/table_schema.h"

namespace schema {

QString Table::createSql() const
{
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(columns.size()) + constraints.size());
    for (const Column& c : columns) {
        QString def = c.name + QLatin1Char(' ') + c.type;
        // An empty constraint adds no trailing space: {a, TEXT, ""} gives "a TEXT".
        if (!c.constraint.isEmpty()) def += QLatin1Char(' ') + c.constraint;
        parts << def;
    }
    parts << constraints;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, parts.join(QStringLiteral(", ")));
}

void Table::create(Batch& batch) const
{
    batch.add(createSql());
    for (const QString& index : indexes) batch.add(index);
    // Calling an empty std::function would throw.
    if (seed) seed(batch);
}

const Column* Table::column(QStringView wanted) const
{
    for (const Column& c : columns)
        if (c.name == wanted) return &c;
    // Null means no exact, case-sensitive match; a found pointer lasts only while `columns` is
    // unchanged.
    return nullptr;
}

std::vector<Column> withBase(const QString& table, std::vector<Column> own)
{
    std::vector<Column> all;
    all.reserve(own.size() + 4);
    all.push_back({QStringLiteral("id_") + table, QStringLiteral("TEXT"), QStringLiteral("PRIMARY KEY NOT NULL")});
    all.push_back({QStringLiteral("data_hora_criado"), QStringLiteral("TEXT"), {}});
    all.push_back({QStringLiteral("data_hora_deletado"), QStringLiteral("TEXT"), {}});
    all.push_back({QStringLiteral("data_hora_ultima_alteracao"), QStringLiteral("TEXT"), {}});
    for (Column& c : own) all.push_back(std::move(c));
    return all;
}

}  // namespace schema
