#pragma once

#include "shared/repositories/base_repository_local.h"

// An entity kept in one table, without child rows.
template <BaseDto T>
class SingleTableRepositoryLocal : public EntityRepositoryLocal<T> {
public:
    using Base = EntityRepositoryLocal<T>;

    // The records of the query; `test` filters after LIMIT/OFFSET, so a limited query can give
    // fewer records than the limit.
    std::vector<T> getFull(const QueryOptions& options = {}, const std::function<bool(const T&)>& test = {}) const override
    {
        return this->runQuery(options, test, [this](const Row& row) { return this->fromMap(row); });
    }

    std::vector<T> getAll(const QueryOptions& options = {}, const std::function<bool(const T&)>& test = {}) const override
    {
        QueryOptions o = options;
        o.id.reset();
        return getFull(o, test);
    }

    QString save(T& record, bool sincronizacao = false)
    {
        return this->insertNew(record, *SQFLiteHelper::getDb(), sincronizacao);
    }

    QString saveInTransaction(T& record, Transaction& txn, bool sincronizacao = false) override
    {
        return this->insertNew(record, txn.db(), sincronizacao, &txn);
    }

    void saveInBatch(std::vector<T>& records, Batch& batch) override
    {
        for (const T& r : records) this->appendBatchInsert(r, batch);
    }

    int update(T& record, bool sincronizacao = false)
    {
        if (record.base.isDeleted()) return this->deleteRecord(record);
        this->validate(record, sincronizacao);
        const BaseDtoFields before = record.base;
        record.base.changeDataHoraUltimaAlteracao();
        int n = 0;
        try {
            n = this->updateRow(record, *SQFLiteHelper::getDb());
        } catch (...) {
            record.base = before;
            throw;
        }
        if (n == 0) {
            record.base = before;
            throw AppException(QStringLiteral("Nenhum registro atualizado"));
        }
        return n;
    }

    int updateInTransaction(T& record, Transaction& txn, bool sincronizacao = false) override
    {
        if (record.base.isDeleted()) return this->deleteInTransaction(record, txn);
        this->validate(record, sincronizacao);
        const BaseDtoFields before = record.base;
        record.base.changeDataHoraUltimaAlteracao();
        repo_detail::restoreOnRollback(txn, record.base, before);
        const int n = this->updateRow(record, txn.db());
        if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado"));
        return n;
    }
};
