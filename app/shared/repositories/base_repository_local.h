#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shared/dtos/base_dto_fields.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/query_options.h"
#include "shared/sqflite/bound_table.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

namespace repo_detail {

inline QString insertSql(const QString& table, const ColumnValues& values, QVariantList& args)
{
    QString cols, marks;
    args.clear();
    args.reserve(static_cast<qsizetype>(values.size()));
    for (const auto& [name, value] : values) {
        if (!cols.isEmpty()) {
            cols += QLatin1Char(',');
            marks += QLatin1Char(',');
        }
        cols += name;
        marks += QLatin1Char('?');
        args << value;
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols, marks);
}

inline QString updateSql(const QString& table, const ColumnValues& values, const QString& idColumn, const QVariant& id,
                         QVariantList& args)
{
    QString sets;
    args.clear();
    args.reserve(static_cast<qsizetype>(values.size()) + 1);
    for (const auto& [name, value] : values) {
        if (!sets.isEmpty()) sets += QLatin1Char(',');
        sets += name + QStringLiteral(" = ?");
        args << value;
    }
    args << id;
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets, idColumn);
}

// Puts a record's common fields back as they were if the transaction that wrote it rolls back,
// so a retry sees the record as new again.
inline void restoreOnRollback(Transaction& txn, BaseDtoFields& base, const BaseDtoFields& before)
{
    txn.onRollback([&base, before] { base = before; });
}

inline QVariant idVariant(const std::optional<QString>& id) { return id ? QVariant(*id) : QVariant(); }

}  // namespace repo_detail

// Base of every local repository of records of type T: the table naming, the common columns,
// counts, existence checks, soft delete, and the translation of every failed write.
// A class derived from a base for one record type makes every unit that sees it instantiate all
// the bases' virtual members; so each repository's header declares its bases `extern template`
// and its .cpp instantiates them, beside the repository's constructor and destructor.
template <BaseDto T>
class BaseRepositoryLocal {
public:
    using Record = T;
    virtual ~BaseRepositoryLocal() = default;

    // A repository whose columns are bound to its record gives its table declaration here; the
    // table name, the creation and the row mapping below then come from it. The others
    // override those four.
    virtual const schema::Bound<T>* boundTable() const { return nullptr; }

    virtual QString getTableName() const { return declared().name; }
    QString getIdColumnName() const { return QStringLiteral("id_") + getTableName(); }
    // Appends the table's CREATE TABLE, indexes and seed rows to the creation batch.
    virtual void create(Batch& batch) const { declared().create(batch); }
    virtual ColumnValues toMap(const T& record) const { return declared().toMap(record); }
    virtual T fromMap(const Row& row) const { return declared().fromMap(row); }
    // Raises the message of the first broken rule. `sincronizacao` tells that the record was
    // accepted elsewhere already and must be written regardless.
    virtual void validate(const T& /*record*/, bool /*sincronizacao*/) const {}

    BaseDtoFields baseFromMap(const Row& row) const
    {
        BaseDtoFields b;
        b.id = row.optText(getIdColumnName());
        b.dataHoraCriado = DbTime::fromVariant(row.value(u"data_hora_criado"));
        b.dataHoraDeletado = DbTime::fromVariant(row.value(u"data_hora_deletado"));
        b.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value(u"data_hora_ultima_alteracao"));
        return b;
    }

    // The four common columns, for the start of a toMap.
    ColumnValues baseToMap(const BaseDtoFields& b) const
    {
        return {{getIdColumnName(), repo_detail::idVariant(b.id)},
                {QStringLiteral("data_hora_criado"), DbTime::toVariant(b.dataHoraCriado)},
                {QStringLiteral("data_hora_deletado"), DbTime::toVariant(b.dataHoraDeletado)},
                {QStringLiteral("data_hora_ultima_alteracao"), DbTime::toVariant(b.dataHoraUltimaAlteracao)}};
    }

    std::optional<qint64> getNumberOfRows(bool deleted = false) const
    {
        QString sql = QStringLiteral("SELECT COUNT(*) as count FROM ") + getTableName();
        if (!deleted) sql += QStringLiteral(" WHERE data_hora_deletado IS NULL");
        sql += QLatin1Char(';');
        const auto rows = SQFLiteHelper::getDb()->query(sql);
        if (rows.empty() || rows.front().isNull(u"count")) return std::nullopt;
        return rows.front().integer(u"count");
    }

    bool exists(const QString& where = {}, const QVariantList& whereArgs = {}) const
    {
        const QString condition = where.isEmpty() ? QStringLiteral("WHERE data_hora_deletado IS NULL")
                                                  : QStringLiteral("WHERE ") + where + QStringLiteral(" AND data_hora_deletado IS NULL");
        const QVariant v = SQFLiteHelper::getDb()->scalar(
            QStringLiteral("SELECT EXISTS(SELECT 1 FROM %1 %2) AS existe;").arg(getTableName(), condition), whereArgs);
        return v.toInt() == 1;
    }

    // Soft-deleted rows count as existing. Pass the transaction to see its own writes.
    bool dataExists(const std::optional<QString>& id, Transaction* txn = nullptr) const
    {
        if (!id) throw ArgumentError(QStringLiteral("id"), QStringLiteral("Must not be null"));
        auto shared = txn ? nullptr : SQFLiteHelper::getDb();
        Database& db = txn ? txn->db() : *shared;
        return !db.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?;").arg(getTableName(), getIdColumnName()), {*id})
                    .empty();
    }

    ColumnValues generateDeleteMap(const T& record) const
    {
        ColumnValues map;
        if (!record.base.dataHoraDeletado) {
            map.push_back({QStringLiteral("data_hora_deletado"), DbTime::nowText()});
            if constexpr (isSincTriggerDto<T>)
                map.push_back({QStringLiteral("id_dispositivo"), BaseCentralizadaContext::idDispositivo()});
        } else {
            map.push_back({QStringLiteral("data_hora_deletado"), DbTime::toText(*record.base.dataHoraDeletado)});
            if constexpr (isSincTriggerDto<T>) map.push_back({QStringLiteral("id_dispositivo"), record.idDispositivo});
        }
        return map;
    }

    virtual int deleteInTransaction(const T& record, Transaction& txn)
    {
        try {
            QVariantList args;
            const QString sql = repo_detail::updateSql(getTableName(), generateDeleteMap(record), getIdColumnName(),
                                                       repo_detail::idVariant(record.base.id), args);
            return txn.db().execute(sql, args);
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Delete);
        }
    }

    // Soft delete in a transaction of its own.
    virtual int deleteRecord(const T& record)
    {
        auto db = SQFLiteHelper::getDb();
        try {
            Transaction txn(*db);
            const int n = deleteInTransaction(record, txn);
            txn.commit();
            return n;
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Delete);
        }
    }

    // Physical delete of every row, deleted or not.
    virtual void deleteAll() { SQFLiteHelper::getDb()->execute(QStringLiteral("DELETE FROM ") + getTableName()); }

protected:
    const schema::Bound<T>& declared() const
    {
        const schema::Bound<T>* table = boundTable();
        if (!table) throw std::logic_error("repository without a bound table must override its table name and mapping");
        return *table;
    }

    // A new record's common fields filled and its row inserted. A refused insert (the rules or the
    // database), or a rollback of the transaction it joined, gives the record back as it was, so
    // the corrected record is saved as new again.
    QString insertNew(T& record, Database& db, bool sincronizacao, Transaction* txn = nullptr) const
    {
        const BaseDtoFields before = record.base;
        record.base.generateInitialFields();
        QString id;
        try {
            id = insertRow(record, db, sincronizacao);
        } catch (...) {
            record.base = before;
            throw;
        }
        if (txn) repo_detail::restoreOnRollback(*txn, record.base, before);
        return id;
    }

    // The single-row INSERT of a record whose common fields are filled; translated on failure.
    QString insertRow(T& record, Database& db, bool sincronizacao) const
    {
        validate(record, sincronizacao);
        const ColumnValues map = toMap(record);
        QVariantList args;
        const QString sql = repo_detail::insertSql(getTableName(), map, args);
        try {
            db.execute(sql, args);
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Insert);
        }
        const QVariant* id = findColumn(map, getIdColumnName());
        return id ? id->toString() : QString();
    }

    int updateRow(const T& record, Database& db) const
    {
        const ColumnValues map = toMap(record);
        QVariantList args;
        const QString sql =
            repo_detail::updateSql(getTableName(), map, getIdColumnName(), repo_detail::idVariant(record.base.id), args);
        try {
            return db.execute(sql, args);
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Update);
        }
    }

    void appendBatchInsert(const T& record, Batch& batch) const
    {
        validate(record, true);
        QVariantList args;
        QString sql = repo_detail::insertSql(getTableName(), toMap(record), args);
        batch.add(std::move(sql), std::move(args));
    }

    template <typename Fn>
    std::vector<T> runQuery(const QueryOptions& options, const std::function<bool(const T&)>& test, Fn&& map) const
    {
        const QStringList columns = options.orderBy.isEmpty() ? QStringList() : tableColumnNames(getTableName(), options.txn);
        const BuiltQuery q = buildSelect(getTableName(), getIdColumnName(), options, columns);
        auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
        Database& db = options.txn ? options.txn->db() : *shared;
        std::vector<T> out;
        db.forEachRow(q.sql, q.args, [&](const Row& row) {
            T record = map(row);
            if (!test || test(record)) out.push_back(std::move(record));
        });
        return out;
    }
};

// The repositories a service can work on: single tables and parents with their children.
template <BaseDto T>
class EntityRepositoryLocal : public BaseRepositoryLocal<T> {
public:
    // The records of the query (a parent's with their children filled).
    virtual std::vector<T> getFull(const QueryOptions& options = {}, const std::function<bool(const T&)>& test = {}) const = 0;
    virtual std::vector<T> getAll(const QueryOptions& options = {}, const std::function<bool(const T&)>& test = {}) const = 0;
    std::optional<T> getById(const std::optional<QString>& id, bool deleted = false) const
    {
        if (!id) throw ArgumentError(QStringLiteral("id"), QStringLiteral("Must not be null"));
        if (id->isEmpty() && rejectsEmptyId()) throw ArgumentError(QStringLiteral("id"), QStringLiteral("Must not be empty"), *id);
        QueryOptions o;
        o.id = id;
        o.deleted = deleted;
        auto found = getFull(o);
        if (found.empty()) return std::nullopt;
        return std::move(found.front());
    }
    virtual bool rejectsEmptyId() const { return false; }
    std::optional<T> getFirst() const
    {
        auto all = getAll();
        if (all.empty()) return std::nullopt;
        return std::move(all.front());
    }
    virtual QString saveInTransaction(T& record, Transaction& txn, bool sincronizacao = false) = 0;
    // Returns the number of rows changed (or the soft-delete count for a deleted record).
    virtual int updateInTransaction(T& record, Transaction& txn, bool sincronizacao = false) = 0;
    virtual void saveInBatch(std::vector<T>& records, Batch& batch) = 0;
};
