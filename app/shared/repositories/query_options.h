#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QVariantList>

class Transaction;

// Arguments of the repositories' queries. `where` and `orderBy` are texts of our own code, built
// from constants: values always travel in `whereArgs`, and `orderBy` may name only columns of
// the table (checked before use).
struct QueryOptions {
    QString where;
    QVariantList whereArgs;
    bool deleted = false;
    std::optional<QString> id;
    std::optional<int> limit;
    std::optional<int> offset;
    QString orderBy;
    Transaction* txn = nullptr;
};

// Builds "SELECT * FROM <table> [WHERE ...] [ORDER BY ...] [LIMIT n] [OFFSET n]" and its
// arguments: the caller's condition and arguments first, then the deleted filter, then the id.
struct BuiltQuery {
    QString sql;
    QVariantList args;
};
BuiltQuery buildSelect(const QString& table, const QString& idColumn, const QueryOptions& options,
                       const QStringList& tableColumns);

// The column names of a table, read from the schema (cached by the connection until the schema
// changes).
QStringList tableColumnNames(const QString& table, Transaction* txn = nullptr);
