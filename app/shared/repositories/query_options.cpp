#include "shared/repositories/query_options.h"

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// "col [COLLATE NOCASE] [ASC|DESC]" terms joined by commas, every column one of the table's.
void checkOrderBy(const QString& orderBy, const QStringList& columns)
{
    for (const QString& term : orderBy.split(QLatin1Char(','))) {
        const QStringList words = term.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = !words.isEmpty() && columns.contains(words[0]);
        qsizetype i = 1;
        if (ok && i < words.size() && words[i].compare(u"COLLATE", Qt::CaseInsensitive) == 0) {
            ok = i + 1 < words.size() && words[i + 1].compare(u"NOCASE", Qt::CaseInsensitive) == 0;
            i += 2;
        }
        if (ok && i < words.size()) {
            ok = words[i].compare(u"ASC", Qt::CaseInsensitive) == 0 || words[i].compare(u"DESC", Qt::CaseInsensitive) == 0;
            ++i;
        }
        if (!ok || i != words.size()) throw ArgumentError(QStringLiteral("orderBy"), QStringLiteral("Invalid ordering"), orderBy);
    }
}

}  // namespace

QStringList tableColumnNames(const QString& table, Transaction* txn)
{
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    return db.columnNames(table);
}

BuiltQuery buildSelect(const QString& table, const QString& idColumn, const QueryOptions& o, const QStringList& columns)
{
    BuiltQuery q;
    QStringList conditions;
    if (!o.where.isEmpty()) {
        conditions << o.where;
        q.args = o.whereArgs;
    }
    if (!o.deleted) conditions << QStringLiteral("data_hora_deletado IS NULL");
    if (o.id) {
        conditions << idColumn + QStringLiteral(" = ?");
        q.args << *o.id;
    }
    q.sql = QStringLiteral("SELECT * FROM ") + table;
    if (!conditions.isEmpty()) q.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!o.orderBy.isEmpty()) {
        checkOrderBy(o.orderBy, columns);
        q.sql += QStringLiteral(" ORDER BY ") + o.orderBy;
    }
    if (o.limit) q.sql += QStringLiteral(" LIMIT %1").arg(*o.limit);
    if (o.offset) {
        if (!o.limit) q.sql += QStringLiteral(" LIMIT -1");  // SQLite needs a LIMIT before OFFSET
        q.sql += QStringLiteral(" OFFSET %1").arg(*o.offset);
    }
    return q;
}
