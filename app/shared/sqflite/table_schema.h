#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "shared/sqflite/sqlite_database.h"

// One declaration per table: the column list from which its CREATE TABLE is built, its
// indexes and its seed rows. Names, types and constraints are written exactly as stored,
// because other installations and backups read them.
namespace schema {

struct Column {
    QString name;
    QString type;        // as declared: TEXT, INTEGER, REAL, DOUBLE, BLOB, ...
    QString constraint;  // e.g. "NOT NULL DEFAULT 0", "REFERENCES t(id_t) ON UPDATE CASCADE"
};

struct Table {
    QString name;
    std::vector<Column> columns;      // every column, in the table's order
    QStringList constraints;          // table constraints after the columns, e.g. "UNIQUE (a, b)"
    QStringList indexes;              // complete CREATE [UNIQUE] INDEX statements
    std::function<void(Batch&)> seed; // seed rows, values bound; may be empty

    QString createSql() const;
    // CREATE TABLE, then the indexes, then the seed rows.
    void create(Batch& batch) const;
    const Column* column(QStringView name) const;
};

// The key "id_<table>" TEXT PRIMARY KEY NOT NULL and the three timestamp columns, followed by
// `own`: the usual head of a table.
std::vector<Column> withBase(const QString& table, std::vector<Column> own);

}  // namespace schema
