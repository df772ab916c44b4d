#pragma once

#include "shared/repositories/base_repository_local.h"

// How children are read for many parents at once.
struct ChildLoadOptions {
    Transaction* txn = nullptr;
    bool deleted = false;  // also soft-deleted children
};

// What a parent repository (or a child with children of its own) does with one kind of its
// children, whatever their record type.
template <typename P>
class IChildRepositoryOf {
public:
    virtual ~IChildRepositoryOf() = default;
    virtual void insertChildren(P& parent, const QString& parentId, Transaction& txn, bool sincronizacao) = 0;
    virtual void saveOrUpdateChildren(P& parent, const QString& parentId, Transaction& txn, bool sincronizacao) = 0;
    virtual void deleteStoredChildren(P& parent, Transaction& txn) = 0;
    virtual void appendChildrenToBatch(P& parent, const QString& parentId, Batch& batch) = 0;
    virtual void stampChildrenDeleted(P& parent, const QDateTime& time) = 0;
    virtual void clearChildTable() = 0;
    // Replaces the children lists of all `parents` (and, below them, their own children) with
    // the stored rows: one query per chunk of parents, not one per parent.
    virtual void loadChildren(const std::vector<P*>& parents, const ChildLoadOptions& options) const = 0;
};

// The repository of one kind of child row, used through its parent repository. It may have
// children of its own (`children_`), which are written, deleted and read with it, in the same
// transaction.
template <ChildBaseDto C, typename P>
class ChildTableRepositoryLocal : public BaseRepositoryLocal<C>, public IChildRepositoryOf<P> {
public:
    // Parents per query when children are loaded; far below SQLite's limit on bound values.
    static constexpr int kParentsPerQuery = 500;

    // The parent's own list of these children, so ids written here are seen in the parent.
    virtual std::vector<C>& getItens(P& parent) const = 0;
    // The column holding the parent's id; needed to load the children of many parents.
    virtual QString getParentIdColumnName() const
    {
        throw std::logic_error("child repository without a parent column cannot load its children");
    }
    // The order of a parent's children when they are loaded (columns of the table only).
    virtual QString childrenOrderBy() const { return {}; }

    QString saveInTransaction(C& child, Transaction& txn, bool sincronizacao = false)
    {
        return this->insertNew(child, txn.db(), sincronizacao, &txn);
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
    void insertChildren(P& parent, const QString& parentId, Transaction& txn, bool sincronizacao) override
    {
        for (C& child : getItens(parent)) {
            child.setParentId(parentId);
            child.base.id = saveInTransaction(child, txn, sincronizacao);
            for (auto& g : children_) g->insertChildren(child, *child.base.id, txn, sincronizacao);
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
            const QString id = child.base.id.value_or(QString());
            for (auto& g : children_) g->saveOrUpdateChildren(child, id, txn, sincronizacao);
            // A deleted child takes its own stored children with it, as a deleted parent does.
            if (child.base.isDeleted())
                for (auto& g : children_) g->deleteStoredChildren(child, txn);
        }
    }

    void deleteStoredChildren(P& parent, Transaction& txn) override
    {
        for (C& child : getItens(parent)) {
            if (child.base.isNew()) continue;
            this->deleteInTransaction(child, txn);
            for (auto& g : children_) g->deleteStoredChildren(child, txn);
        }
    }

    void appendChildrenToBatch(P& parent, const QString& parentId, Batch& batch) override
    {
        auto& children = getItens(parent);
        for (C& child : children) child.setParentId(parentId);
        saveInBatch(children, batch);
        for (C& child : children)
            for (auto& g : children_) g->appendChildrenToBatch(child, child.base.id.value_or(QString()), batch);
    }

    void stampChildrenDeleted(P& parent, const QDateTime& time) override
    {
        for (C& child : getItens(parent)) {
            child.base.dataHoraDeletado = time;
            for (auto& g : children_) g->stampChildrenDeleted(child, time);
        }
    }

    void clearChildTable() override
    {
        for (auto& g : children_) g->clearChildTable();
        this->deleteAll();
    }

    void loadChildren(const std::vector<P*>& parents, const ChildLoadOptions& options) const override
    {
        if (parents.empty()) return;
        QHash<QString, P*> byId;
        QStringList ids;
        byId.reserve(static_cast<qsizetype>(parents.size()));
        for (P* p : parents) {
            getItens(*p).clear();
            if (!p->base.id || byId.contains(*p->base.id)) continue;
            byId.insert(*p->base.id, p);
            ids << *p->base.id;
        }
        const QString parentColumn = getParentIdColumnName();
        auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
        Database& db = options.txn ? options.txn->db() : *shared;
        QueryOptions q;
        q.deleted = options.deleted;
        q.orderBy = childrenOrderBy();
        q.txn = options.txn;
        const QStringList columns = q.orderBy.isEmpty() ? QStringList() : db.columnNames(this->getTableName());
        for (qsizetype from = 0; from < ids.size(); from += kParentsPerQuery) {
            const qsizetype n = std::min<qsizetype>(kParentsPerQuery, ids.size() - from);
            QString marks = QStringLiteral("?");
            for (qsizetype i = 1; i < n; ++i) marks += QStringLiteral(",?");
            q.where = parentColumn + QStringLiteral(" IN (") + marks + QLatin1Char(')');
            q.whereArgs.clear();
            for (qsizetype i = 0; i < n; ++i) q.whereArgs << ids[from + i];
            const BuiltQuery built = buildSelect(this->getTableName(), this->getIdColumnName(), q, columns);
            db.forEachRow(built.sql, built.args, [&](const Row& row) {
                const QVariant* owner = row.find(parentColumn);
                if (!owner) return;
                if (P* p = byId.value(owner->toString())) getItens(*p).push_back(this->fromMap(row));
            });
        }
        if (children_.empty()) return;
        // Every list is complete now, so the addresses stay put while the next level loads.
        std::vector<C*> loaded;
        for (P* p : parents)
            for (C& c : getItens(*p)) loaded.push_back(&c);
        for (const auto& g : children_) g->loadChildren(loaded, options);
    }

protected:
    // This child's own children, filled by the subclass constructor, in the order of every write.
    std::vector<std::shared_ptr<IChildRepositoryOf<C>>> children_;
};
