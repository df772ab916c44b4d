#pragma once

#include "shared/repositories/child_table_repository_local.h"

// An entity whose record holds lists of child records kept in other tables; the parent row and
// its child rows are written and soft-deleted together in one transaction.
template <BaseDto T>
class ParentTableRepositoryLocal : public EntityRepositoryLocal<T> {
public:
    std::vector<T> getAll(const QueryOptions& options = {}, const std::function<bool(const T&)>& test = {}) const override
    {
        QueryOptions o = options;
        o.id.reset();
        o.orderBy.clear();
        return this->getFull(o, test);
    }

    // An empty id is refused here, not only an absent one.
    bool rejectsEmptyId() const override { return true; }

    QString save(T& record, bool sincronizacao = false)
    {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        QString id = saveInTransaction(record, txn, sincronizacao);
        try {
            txn.commit();
        } catch (const SqliteException& e) {
            txn.rollback();
            SQFLiteHelper::throwable(e, e.stackTrace(), this->getTableName(), record.base.id, Operacao::Insert);
        }
        return id;
    }

    QString saveInTransaction(T& record, Transaction& txn, bool sincronizacao = false) override
    {
        const QString id = this->insertNew(record, txn.db(), sincronizacao, &txn);
        for (auto& child : children_) child->insertChildren(record, id, txn, sincronizacao);
        return id;
    }

    void saveInBatch(std::vector<T>& records, Batch& batch) override
    {
        for (T& record : records) {
            this->appendBatchInsert(record, batch);
            const QString parentId = record.base.id.value_or(QString());
            for (auto& child : children_) child->appendChildrenToBatch(record, parentId, batch);
        }
    }

    int update(T& record, bool sincronizacao = false)
    {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        const int n = updateInTransaction(record, txn, sincronizacao);
        try {
            txn.commit();
        } catch (const SqliteException& e) {
            txn.rollback();
            SQFLiteHelper::throwable(e, e.stackTrace(), this->getTableName(), record.base.id, Operacao::Update);
        }
        return n;
    }

    int updateInTransaction(T& record, Transaction& txn, bool sincronizacao = false) override
    {
        this->validate(record, sincronizacao);
        const BaseDtoFields before = record.base;
        record.base.changeDataHoraUltimaAlteracao();
        repo_detail::restoreOnRollback(txn, record.base, before);
        try {
            const int n = this->updateRow(record, txn.db());
            if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado"));
            const QString parentId = record.base.id.value_or(QString());
            for (auto& child : children_) child->saveOrUpdateChildren(record, parentId, txn, sincronizacao);
            if (record.base.isDeleted()) return deleteInTransaction(record, txn);
            return n;
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), this->getTableName(), record.base.id, Operacao::Update);
        }
    }

    int deleteInTransaction(const T& record, Transaction& txn) override
    {
        const int n = EntityRepositoryLocal<T>::deleteInTransaction(record, txn);
        // Children are soft-deleted in place; the record passed in is not changed.
        T copy = record;
        for (auto& child : children_) child->deleteStoredChildren(copy, txn);
        return n;
    }

    void deleteAll() override
    {
        for (auto& child : children_) child->clearChildTable();
        EntityRepositoryLocal<T>::deleteAll();
    }

    // In memory only: the parent and every child get one deletion time.
    void setDataHoraDeletadoInParentAndChildDtos(T& record)
    {
        const QDateTime now = QDateTime::currentDateTime();
        record.base.dataHoraDeletado = now;
        for (auto& child : children_) child->stampChildrenDeleted(record, now);
    }

protected:
    // Filled by the subclass constructor; the order is that of every child write.
    std::vector<std::shared_ptr<IChildRepositoryOf<T>>> children_;

    // Fills the children lists of `records` (and their children's, to the last level): one
    // query per child table for every chunk of parents.
    void loadChildren(std::vector<T>& records, Transaction* txn, bool deleted) const
    {
        std::vector<T*> parents;
        parents.reserve(records.size());
        for (T& r : records) parents.push_back(&r);
        for (const auto& child : children_) child->loadChildren(parents, {txn, deleted});
    }

    // The parents of the query with their children; `test` runs on the complete records.
    std::vector<T> queryWithChildren(const QueryOptions& options, const std::function<bool(const T&)>& test) const
    {
        std::vector<T> records = this->runQuery(options, {}, [this](const Row& row) { return this->fromMap(row); });
        loadChildren(records, options.txn, options.deleted);
        if (test) std::erase_if(records, [&](const T& r) { return !test(r); });
        return records;
    }
};
