/*
 * Reads the schema catalogue sqlite_master and changes the schema from what it finds: it drops
 * triggers, lists tables and rebuilds a table without one of its columns. Names are quoted before
 * they go into a statement's text, because SQLite cannot bind an identifier as a parameter. The
 * rebuild edits the stored CREATE text line by line, so its result depends on how that text is
 * laid out.
 */
#include "shared/sqflite/sqflite_utils.h"

#include "shared/exceptions/app_exception.h"

namespace SQFliteUtils {
namespace {

QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    // Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace

QStringList getAllTriggers(Database& db)
{
    QStringList names;
    for (const Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ?;"), {QStringLiteral("trigger")}))
        names << row.text(u"name");
    return names;
}

void removerTodasTiggersInBatch(Batch& batch, Database& db)
{
    // The names are read now but the drops run when the batch is committed; IF EXISTS lets a
    // trigger that is gone by then pass without an error.
    for (const QString& name : getAllTriggers(db)) batch.add(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(quoted(name)));
}

void removerTodasTriggers(Database& db)
{
    for (const QString& name : getAllTriggers(db)) db.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(quoted(name)));
}

std::vector<TableInfo> getAllTables(Database& db, const QStringList& leaveOut)
{
    std::vector<TableInfo> tables;
    for (const Row& row : db.query(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%';"))) {
        const QString name = row.text(u"name");
        if (!leaveOut.contains(name)) tables.push_back({name, row.text(u"sql")});
    }
    return tables;
}

bool tableExists(Database& db, const QString& table)
{
    return !db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;"), {table}).empty();
}

QString removerLinha(const QString& createSql, const QString& column, bool isLast)
{
    QStringList lines;
    for (const QString& line : createSql.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.contains(column)) continue;
        lines << line;
    }
    // Removing `b TEXT` from `a TEXT,` / `b TEXT` / `)` leaves `a TEXT,` second to last. Its comma
    // would stand right before the closing parenthesis, a syntax error.
    if (isLast && lines.size() >= 2) lines[lines.size() - 2].remove(QLatin1Char(','));
    return lines.join(QLatin1Char('\n'));
}

void removerColuna(Database& db, const QString& table, const QString& column)
{
    // In legacy mode the RENAME below leaves the bodies of triggers and views alone, so they go on
    // naming the original table and not the tmp_ one.
    db.execute(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    const auto rows = db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name LIKE ?;"), {table});
    if (rows.empty()) throw AppException(QStringLiteral("Tabela não encontrada."));
    // The name came from the schema, so it is safe to use as an identifier from here on.
    const QString createSql = rows.front().text(u"sql");
    if (!createSql.contains(column)) throw AppException(QStringLiteral("Coluna não encontrada."));
    QStringList kept;
    QString lastName;
    for (const Row& info : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)))) {
        const QString name = info.text(u"name");
        lastName = name;
        if (name != column) kept << quoted(name);
    }
    const QString newSql = removerLinha(createSql, column, lastName == column);
    const QString tmp = quoted(QStringLiteral("tmp_") + table);
    // The old table must move aside first: newSql still creates the table under its original name.
    db.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(quoted(table), tmp));
    db.executeScript(newSql);
    const QString cols = kept.join(QLatin1Char(','));
    db.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(quoted(table), cols, tmp));
    db.execute(QStringLiteral("DROP TABLE %1").arg(tmp));
    db.execute(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
}

QString versaoSqlite(Database& db)
{
    // The result column has no alias, so SQLite names it after the expression, and that text is
    // the key used to read it.
    const auto rows = db.query(QStringLiteral("select sqlite_version();"));
    if (rows.empty() || rows.front().isNull(u"sqlite_version()")) return QStringLiteral("Erro na leitura.");
    return rows.front().text(u"sqlite_version()");
}

}  // namespace SQFliteUtils
