#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

class Database;

// Checks a database's catalogue against a table of expectations, for the catalogue tests of
// the schema. Everything is read from the file itself: PRAGMA table_xinfo for the columns,
// sqlite_master for the indexes and triggers.
namespace catalogue {

struct Column {
    QString name;
    QString type;                        // as declared: "TEXT", "INTEGER", "REAL", ...
    std::optional<bool> notNull = {};    // checked only when given
    std::optional<QString> dflt = {};    // the DEFAULT text as stored (e.g. "0", "'A'"); checked only when given
};

struct Table {
    QString name;
    std::vector<Column> columns;  // every column, in the table's order
    QStringList indexes;          // names of the indexes created by statement (autoindexes are not listed)
};

struct Options {
    // Only the listed tables and triggers are checked; others in the file are not reported.
    bool onlyListed = false;
    // Tables never reported as unexpected (the schema-id table and SQLite's own are always left out).
    QStringList ignoreTables = {};
};

// One readable line per difference; empty when the file matches. Tables and triggers the file
// lacks, tables and triggers it has beyond the list (unless `onlyListed`), per table the column
// list (name and declared type, in order, and NOT NULL / DEFAULT where given) and the set of
// index names.
QStringList differences(Database& db, const std::vector<Table>& tables, const QStringList& triggers,
                        const Options& options = {});

// The same as a test expectation: one gtest failure per difference.
void expectCatalogue(Database& db, const std::vector<Table>& tables, const QStringList& triggers,
                     const Options& options = {});

// The whole schema (sqlite_master in name order) and every row of every table (in rowid or
// key order), as text: two dumps are equal when the files hold the same schema and data.
QString dump(Database& db);

}  // namespace catalogue
