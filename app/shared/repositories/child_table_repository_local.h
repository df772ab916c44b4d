#pragma once

#include "shared/repositories/base_repository_local.h"

// What a parent repository does with one kind of its children, whatever their record type.
template <typename P>
class IChildRepositoryOf {
public:
    virtual ~IChildRepositoryOf() = default;
    virtual void createChildTable(Batch& batch) const = 0;
    virtual void insertChildren(P& parent, const QString& parentId, Transaction& txn, bool sincronizacao) = 0;
    virtual void saveOrUpdateChildren(P& parent, const QString& parentId, Transaction& txn, bool sincronizacao) = 0;
    virtual void deleteStoredChildren(P& parent, Transaction& txn) = 0;
    virtual void appendChildrenToBatch(P& parent, const QString& parentId, Batch& batch) = 0;
    virtual void stampChildrenDeleted(P& parent, const QDateTime& time) = 0;
    virtual void clearChildTable() = 0;
};

// The repository of one kind of child row, used through its parent repository.
template <ChildBaseDto C, typename P>
class ChildTableRepositoryLocal : public BaseRepositoryLocal<C>, public IChildRepositoryOf<P> {
public:
    // The parent's own list of these children, so ids written here are seen in the parent.
    virtual std::vector<C>& getItens(P& parent) const = 0;

    QString saveInTransaction(C& child, Transaction& txn, bool sincronizacao = false)
    {
        const BaseDtoFields before = child.base;
        child.base.generateInitialFields();
        QString id = this->insertRow(child, txn.db(), sincronizacao);
        repo_detail::restoreOnRollback(txn, child.base, before);
        return id;
    }

    void saveInBatch(std::vector<C>& children, Batch& batch)
    {
        for (const C& c : children) this->appendBatchInsert(c, batch);
    }

    // A child update that changes no row is not an error.
    QString updateInTransaction(C& child, Transaction& txn, bool sincronizacao = false)
    {
        if (child.base.isDeleted()) {
            this->deleteInTransaction(child, txn);
            return child.base.id.value_or(QString());
        }
        this->validate(child, sincronizacao);
        const BaseDtoFields before = child.base;
        child.base.changeDataHoraUltimaAlteracao();
        repo_detail::restoreOnRollback(txn, child.base, before);
        this->updateRow(child, txn.db());
        return child.base.id.value_or(QString());
    }

    // ---- as seen by the parent ----
    void createChildTable(Batch& batch) const override { this->create(batch); }

    void insertChildren(P& parent, const QString& parentId, Transaction& txn, bool sincronizacao) override
    {
        for (C& child : getItens(parent)) {
            child.setParentId(parentId);
            child.base.id = saveInTransaction(child, txn, sincronizacao);
        }
    }

    void saveOrUpdateChildren(P& parent, const QString& parentId, Transaction& txn, bool sincronizacao) override
    {
        const QString lookup = QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?;").arg(this->getIdColumnName(), this->getTableName());
        for (C& child : getItens(parent)) {
            child.setParentId(parentId);
            // A child stamped elsewhere that never reached this database is inserted.
            const bool stored = !child.base.isNew() && child.base.id &&
                                !txn.db().query(lookup, {*child.base.id}).empty();
            if (stored) {
                updateInTransaction(child, txn, sincronizacao);
            } else {
                child.base.id = saveInTransaction(child, txn, sincronizacao);
            }
        }
    }

    void deleteStoredChildren(P& parent, Transaction& txn) override
    {
        for (C& child : getItens(parent))
            if (!child.base.isNew()) this->deleteInTransaction(child, txn);
    }

    void appendChildrenToBatch(P& parent, const QString& parentId, Batch& batch) override
    {
        auto& children = getItens(parent);
        for (C& child : children) child.setParentId(parentId);
        saveInBatch(children, batch);
    }

    void stampChildrenDeleted(P& parent, const QDateTime& time) override
    {
        for (C& child : getItens(parent)) child.base.dataHoraDeletado = time;
    }

    void clearChildTable() override { this->deleteAll(); }
};
