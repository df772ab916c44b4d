#pragma once

#include <algorithm>
#include <memory>

#include "shared/repositories/base_repository_local.h"
#include "shared/module/injector.h"
#include "shared/repositories/json_patch_document.h"

// Every service is disposed with the module that bound it.
class IService : public IDisposable {
public:
    void dispose() override {}
};

// The service of one entity over its repository. While the centralised base is active every
// save and delete goes to it first (the hooks, which entity services replace) and to the local
// database second, with the record the centralised base answered.
template <BaseDto T>
class BaseService : public IService {
public:
    explicit BaseService(std::shared_ptr<EntityRepositoryLocal<T>> repository) : repository(std::move(repository)) {}

    std::optional<T> getFirst() const { return repository->getFirst(); }
    std::optional<T> getById(const std::optional<QString>& id, bool deleted = false) const
    {
        return repository->getById(id, deleted);
    }
    std::vector<T> getAll(Transaction* txn = nullptr) const
    {
        QueryOptions o;
        o.txn = txn;
        return repository->getAll(o);
    }

    // Saves (new record) or updates it, and returns it as stored. The remote call, when the
    // centralised base is active, is made before the local transaction opens, so a slow server
    // never holds the database.
    T saveOrUpdate(T& record)
    {
        const bool ativada = BaseCentralizadaContext::ativada();
        const bool novo = record.base.isNew();
        if (ativada) record = novo ? onPostBaseCentralizada(record) : onPutBaseCentralizada(record, nullptr);
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        writeLocal(record, txn, ativada, novo);
        txn.commit();
        return record;
    }

    // The centralised base's answer to a save, got outside any transaction.
    struct RemoteSave {
        T record;
        bool novo = false;
    };
    // The remote half of a save inside a caller's transaction: call it before the transaction
    // opens, then hand its answer to saveOrUpdateInTransaction. Without the centralised base the
    // record comes back as it is.
    RemoteSave saveRemote(const T& record)
    {
        RemoteSave answer{record, record.base.isNew()};
        if (BaseCentralizadaContext::ativada())
            answer.record = answer.novo ? onPostBaseCentralizada(record) : onPutBaseCentralizada(record, nullptr);
        return answer;
    }
    // The local half, inside the caller's transaction. The answer is the caller's: if the
    // transaction rolls back, its record is put back as new there.
    T saveOrUpdateInTransaction(RemoteSave& answer, Transaction& txn)
    {
        writeLocal(answer.record, txn, BaseCentralizadaContext::ativada(), answer.novo);
        return answer.record;
    }
    // Inside the caller's transaction, for a record that needs no remote call. While the
    // centralised base is active this is refused: its call would hold the caller's transaction,
    // and so the database, across the network (use saveRemote first). Device-stamped records
    // never call it (their triggers queue them), so they are written here in any case.
    T saveOrUpdateInTransaction(T& record, Transaction& txn)
    {
        const bool ativada = BaseCentralizadaContext::ativada();
        if (ativada && !isSincTriggerDto<T>)
            throw AppException(QStringLiteral("Com a base centralizada ativa o registro é enviado a ela antes da transação local."));
        writeLocal(record, txn, ativada, record.base.isNew());
        return record;
    }

    // Soft-deletes the record: with the centralised base active, there first and then here in a
    // short transaction of its own. Inside a caller's transaction that call is refused, as for
    // saves: use deleteRemote before the transaction opens, then deleteInTransaction.
    void deleteRecord(T& record, Transaction* txn = nullptr)
    {
        if (!BaseCentralizadaContext::ativada()) {
            if (txn) repository->deleteInTransaction(record, *txn);
            else repository->deleteRecord(record);
            return;
        }
        if (txn)
            throw AppException(QStringLiteral("Com a base centralizada ativa o registro é enviado a ela antes da transação local."));
        record = deleteRemote(record);
        auto db = SQFLiteHelper::getDb();
        Transaction own(*db);
        repository->deleteInTransaction(record, own);
        own.commit();
    }

    // The remote half of a delete inside a caller's transaction: the record as the centralised
    // base answered it (without the base, the record as it is).
    T deleteRemote(const T& record)
    {
        if (!BaseCentralizadaContext::ativada()) return record;
        T sent = record;
        // Device-stamped records get their time and device from the soft delete itself, and
        // their triggers queue the change.
        if constexpr (!isSincTriggerDto<T>) sent.base.dataHoraDeletado = QDateTime::currentDateTime();
        std::optional<T> answered = onDeleteBaseCentralizada(sent);
        if (!answered) throw AppException(QStringLiteral("A base centralizada não devolveu o registro excluído."));
        return std::move(*answered);
    }
    // The local half, inside the caller's transaction, with deleteRemote's answer.
    void deleteInTransaction(T& answered, Transaction& txn) { repository->deleteInTransaction(answered, txn); }

    // Changes single fields of many records in the centralised base.
    void updatePatch(std::vector<Operations> operations)
    {
        std::stable_sort(operations.begin(), operations.end(),
                         [](const Operations& a, const Operations& b) { return a.id < b.id; });
        JsonPatchDocument doc;
        for (size_t i = 0; i < operations.size(); ++i) {
            doc.ids.push_back(operations[i].id);
            if (!operations[i].index) operations[i].index = static_cast<int>(i);
        }
        doc.operations = std::move(operations);
        onPatchBaseCentralizada(doc);
    }

    // Hooks: the base forms keep the record as it is.
    virtual T onPostBaseCentralizada(const T& record) { return record; }
    virtual T onPutBaseCentralizada(const T& record, Transaction* /*txn*/) { return record; }
    virtual std::optional<T> onDeleteBaseCentralizada(const T& record) { return record; }
    virtual void onPatchBaseCentralizada(const JsonPatchDocument& /*document*/)
    {
        throw AppException(QStringLiteral("Este cadastro não pode ser alterado em lote na base centralizada."));
    }

    std::shared_ptr<EntityRepositoryLocal<T>> repository;

private:
    void writeLocal(T& record, Transaction& txn, bool ativada, bool novo)
    {
        if (novo) {
            record.base.id = repository->saveInTransaction(record, txn, ativada);
        } else if (!ativada || repository->dataExists(record.base.id, &txn)) {
            repository->updateInTransaction(record, txn, ativada);
        } else {
            // Known to the centralised base, not yet to this database.
            repository->saveInTransaction(record, txn, ativada);
        }
    }
};
