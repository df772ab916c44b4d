/*
 * Compares the schema a database really has with a list of expected tables and triggers, and can
 * also print a whole database as text. differences() reads the names from sqlite_master, runs the
 * column and index checks on each expected table that exists, then looks at the triggers. The
 * checks append to one shared list and do not stop at the first mismatch, so a single run reports
 * everything found. expectCatalogue() turns those lines into test failures, while dump() works on
 * its own.
 */
#include "schema_catalogue.h"

#include <QSet>

#include <gtest/gtest.h>

#include "shared/sqflite/schema_completion.h"
#include "shared/sqflite/sqlite_database.h"

namespace catalogue {
namespace {

// Table names cannot be bound as parameters, so dump() puts them in the SQL text. Inner quotes are
// doubled: a"b becomes "a""b".
QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool leftOut(const QString& table, const Options& options)
{
    return table.startsWith(QStringLiteral("sqlite_")) || table == QLatin1String(SchemaCompletion::kIdTable) ||
           options.ignoreTables.contains(table);
}

QString describe(const Column& c) { return c.name + QLatin1Char(' ') + c.type; }

// The type is a value of sqlite_master's type column, such as "table" or "trigger". Sorting by
// name keeps reports and dumps stable.
QStringList namesOf(Database& db, const QString& type)
{
    QStringList names;
    for (const Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? ORDER BY name;"), {type}))
        names << row.text(u"name");
    return names;
}

// Columns are matched by position, not by name. If a, b, c is expected and the file has a, c, then
// column 2 is reported as different and column 3 as absent.
void compareColumns(Database& db, const Table& t, QStringList& out)
{
    std::vector<Column> found;
    for (const Row& row : db.query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_xinfo(?);"), {t.name}))
        found.push_back({row.text(u"name"), row.text(u"type"), row.integer(u"notnull") != 0, row.optText(u"dflt_value")});
    const size_t n = std::max(found.size(), t.columns.size());
    for (size_t i = 0; i < n; ++i) {
        const QString where = QStringLiteral("%1, coluna %2: ").arg(t.name).arg(i + 1);
        if (i >= found.size()) {
            out << where + QStringLiteral("esperada %1, ausente").arg(describe(t.columns[i]));
            continue;
        }
        if (i >= t.columns.size()) {
            out << where + QStringLiteral("a mais: %1").arg(describe(found[i]));
            continue;
        }
        const Column& e = t.columns[i];
        const Column& f = found[i];
        if (e.name != f.name || e.type.compare(f.type, Qt::CaseInsensitive) != 0) {
            out << where + QStringLiteral("esperada %1, encontrada %2").arg(describe(e), describe(f));
            continue;
        }
        // The found side always has a value, set when the row was read, so only the expected side
        // needs testing.
        if (e.notNull && *e.notNull != *f.notNull)
            out << where + QStringLiteral("%1: NOT NULL esperado %2, encontrado %3").arg(e.name).arg(int(*e.notNull)).arg(int(*f.notNull));
        // Defaults are compared as SQL text, so 0 and '0' differ. An expectation without a default
        // means "not checked", not "has none".
        if (e.dflt && e.dflt != f.dflt)
            out << where + QStringLiteral("%1: DEFAULT esperado %2, encontrado %3")
                               .arg(e.name, *e.dflt, f.dflt.value_or(QStringLiteral("(nenhum)")));
    }
}

void compareIndexes(Database& db, const Table& t, QStringList& out)
{
    QSet<QString> found;
    // Indexes that SQLite makes itself for PRIMARY KEY or UNIQUE have no SQL text, so the last
    // condition leaves them out.
    for (const Row& row : db.query(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL;"), {t.name}))
        found.insert(row.text(u"name"));
    const QSet<QString> expected(t.indexes.begin(), t.indexes.end());
    for (const QString& name : t.indexes)
        if (!found.contains(name)) out << QStringLiteral("%1: índice ausente %2").arg(t.name, name);
    QStringList extra;
    for (const QString& name : found)
        if (!expected.contains(name)) extra << name;
    // QSet has no fixed order, so the names are sorted to keep the report the same between runs.
    extra.sort();
    for (const QString& name : extra) out << QStringLiteral("%1: índice a mais %2").arg(t.name, name);
}

}  // namespace

QStringList differences(Database& db, const std::vector<Table>& tables, const QStringList& triggers, const Options& options)
{
    QStringList out;
    const QStringList fileTables = namesOf(db, QStringLiteral("table"));
    QSet<QString> expected;
    for (const Table& t : tables) {
        expected.insert(t.name);
        if (!fileTables.contains(t.name)) {
            out << QStringLiteral("tabela ausente: %1").arg(t.name);
            continue;
        }
        compareColumns(db, t, out);
        compareIndexes(db, t, out);
    }
    if (!options.onlyListed)
        for (const QString& name : fileTables)
            if (!expected.contains(name) && !leftOut(name, options)) out << QStringLiteral("tabela a mais: %1").arg(name);

    // Triggers are matched by name alone; their bodies are not compared.
    const QStringList fileTriggers = namesOf(db, QStringLiteral("trigger"));
    for (const QString& name : triggers)
        if (!fileTriggers.contains(name)) out << QStringLiteral("gatilho ausente: %1").arg(name);
    if (!options.onlyListed)
        for (const QString& name : fileTriggers)
            if (!triggers.contains(name)) out << QStringLiteral("gatilho a mais: %1").arg(name);
    return out;
}

void expectCatalogue(Database& db, const std::vector<Table>& tables, const QStringList& triggers, const Options& options)
{
    // ADD_FAILURE does not end the test, so every difference is shown.
    for (const QString& line : differences(db, tables, triggers, options)) ADD_FAILURE() << line.toStdString();
}

QString dump(Database& db)
{
    QString out;
    for (const Row& row : db.query(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name;")))
        out += QStringLiteral("%1 %2 ON %3: %4\n").arg(row.text(u"type"), row.text(u"name"), row.text(u"tbl_name"), row.text(u"sql"));
    // leftOut() is not applied here, so the schema-id table and any SQLite table listed in
    // sqlite_master are dumped too.
    for (const QString& table : namesOf(db, QStringLiteral("table"))) {
        const bool withoutRowid =
            db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?;"), {table}).toString().contains(
                QStringLiteral("WITHOUT ROWID"), Qt::CaseInsensitive);
        // A WITHOUT ROWID table has no rowid to sort by. The 1 stands for the first result column.
        const QString order = withoutRowid ? QStringLiteral("1") : QStringLiteral("rowid");
        out += QStringLiteral("== %1\n").arg(table);
        db.forEachRow(QStringLiteral("SELECT * FROM %1 ORDER BY %2;").arg(quoted(table), order), {}, [&](const Row& row) {
            QStringList values;
            // NULL is written out as a word so that it differs from empty text.
            for (const QVariant& v : row.values()) values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out += values.join(QLatin1Char('|')) + QLatin1Char('\n');
        });
    }
    return out;
}

}  // namespace catalogue
