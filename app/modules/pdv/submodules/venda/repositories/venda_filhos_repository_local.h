/*
 * Writes the tables that hang off a sale inside the caller's transaction or batch. The shared
 * template obtains a sale's records from filhos, stamps the sale's id on them, then inserts,
 * updates or soft-deletes each one; a hook after the row write lets a table store rows of its own
 * beneath it. Concrete repositories supply the table name, the column mapping and the list of
 * records. Add-ons and item transfers stand outside that template, because their records are
 * passed in one at a time.
 */
#pragma once

#include <vector>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/repositories/child_table_repository_local.h"

// The child rows of a sale whose records the sale keeps in lists of its own. The sale's joined
// query reads them back (VendaRepositoryLocal::getFull), so they load nothing themselves.
template <ChildBaseDto C>
class VendaFilhoRepositoryLocal : public BaseRepositoryLocal<C>, public IChildRepositoryOf<VendaDto> {
public:
    // The pointers must lead to the records held by the sale, not to copies: the loops below write
    // parent ids, new ids and deletion times through them. They are dereferenced without a null
    // check, and the callers here never free them.
    virtual std::vector<C*> filhos(VendaDto& venda) const = 0;

    // The hook runs after the insert because dependent rows refer to this one. The id is returned
    // rather than assigned here; insertChildren and saveOrUpdateChildren store it in the record.
    QString saveInTransaction(C& record, Transaction& txn, bool sincronizacao = false)
    {
        QString id = this->insertNew(record, txn.db(), sincronizacao, &txn);
        aposGravar(record, txn, sincronizacao);
        return id;
    }

    // A deleted record is soft-deleted; a live one validated and updated by id. No row changed
    // is not an error.
    QString updateInTransaction(C& record, Transaction& txn, bool sincronizacao = false)
    {
        // The deleted branch skips validation, so a record that no longer meets the rules for a
        // live row can still be removed.
        if (record.base.isDeleted()) {
            deleteInTransaction(record, txn);
        } else {
            this->validate(record, sincronizacao);
            // The copy is taken before the change time moves and registered before the row is
            // written, so a rollback caused by a failing write already has the old base fields to
            // put back.
            const BaseDtoFields before = record.base;
            record.base.changeDataHoraUltimaAlteracao();
            repo_detail::restoreOnRollback(txn, record.base, before);
            this->updateRow(record, txn.db());
        }
        // Runs after both branches, so rows beneath a soft-deleted record are written too.
        aposGravar(record, txn, sincronizacao);
        // A record without an id yields an empty string, not an error.
        return record.base.id.value_or(QString());
    }

    // Issues an UPDATE with the columns of deleteMap, so the row stays in the table. The record is
    // const and keeps its in-memory state; stampChildrenDeleted is what marks the objects.
    // aposGravar is not called from here, only from the save and update paths.
    int deleteInTransaction(const C& record, Transaction& txn) override
    {
        try {
            QVariantList args;
            const QString sql = repo_detail::updateSql(this->getTableName(), deleteMap(record), this->getIdColumnName(),
                                                       repo_detail::idVariant(record.base.id), args);
            return txn.db().execute(sql, args);
        } catch (const SqliteException& e) {
            // The handler returns no value, so the method counts on throwable raising; it passes
            // on the table, id and operation that the SQLite error alone lacks.
            SQFLiteHelper::throwable(e, e.stackTrace(), this->getTableName(), record.base.id, Operacao::Delete);
        }
    }

    // The sale row has to be stored first: the child tables reference it, and the stock trigger on
    // venda_item takes quantity only when it finds a live sale.
    void insertChildren(VendaDto& parent, const QString& parentId, Transaction& txn, bool sincronizacao) override
    {
        for (C* c : filhos(parent)) {
            c->setParentId(parentId);
            c->base.id = saveInTransaction(*c, txn, sincronizacao);
        }
    }

    void saveOrUpdateChildren(VendaDto& parent, const QString& parentId, Transaction& txn, bool sincronizacao) override
    {
        for (C* c : filhos(parent)) {
            c->setParentId(parentId);
            // The cheap tests come first, so a new record or one without an id costs no query. A
            // record that is not new but has no row, such as one first stored on another device,
            // falls through to the insert instead of an update that would change nothing. The
            // lookup is given the transaction so that it can see rows written earlier in it.
            const bool stored = !c->base.isNew() && c->base.id && this->dataExists(c->base.id, &txn);
            if (stored) updateInTransaction(*c, txn, sincronizacao);
            else c->base.id = saveInTransaction(*c, txn, sincronizacao);
        }
    }

    // New records are skipped because they have no row yet. No existence check is needed for the
    // others, as an UPDATE that matches no id simply changes zero rows.
    void deleteStoredChildren(VendaDto& parent, Transaction& txn) override
    {
        for (C* c : filhos(parent))
            if (!c->base.isNew()) deleteInTransaction(*c, txn);
    }

    // Queues the inserts instead of running them, so no id comes back to store. The hook follows
    // each row's own insert to keep parent rows ahead of the rows that reference them.
    void appendChildrenToBatch(VendaDto& parent, const QString& parentId, Batch& batch) override
    {
        for (C* c : filhos(parent)) {
            c->setParentId(parentId);
            this->appendBatchInsert(*c, batch);
            aposBatch(*c, batch);
        }
    }

    // Touches memory only. Each child gets the same time, including one that already carried an
    // earlier deletion time.
    void stampChildrenDeleted(VendaDto& parent, const QDateTime& time) override
    {
        for (C* c : filhos(parent)) c->base.dataHoraDeletado = time;
    }

    // Acts on the whole table, not on the children of one sale.
    void clearChildTable() override { this->deleteAll(); }
    void loadChildren(const std::vector<VendaDto*>&, const ChildLoadOptions&) const override {}

protected:
    // The columns of a soft delete; repositories add their own.
    virtual ColumnValues deleteMap(const C& record) const { return this->generateDeleteMap(record); }
    // Rows that hang off this one, written right after it (an item's add-ons).
    virtual void aposGravar(C&, Transaction&, bool) {}
    // The batch counterpart of aposGravar: a table with dependent rows has to override both, or
    // one of the two write paths would leave them out.
    virtual void aposBatch(C&, Batch&) {}
};

// Keeps each including source from instantiating the template again; one source file must hold the
// matching explicit instantiation, or linking fails.
extern template class BaseRepositoryLocal<VendaItemComplementoItemDto>;

// The add-ons of an item; written by the item repository, never skipped and never removed: a
// removed add-on is kept marked deleted.
class VendaItemComplementoItemRepositoryLocal : public BaseRepositoryLocal<VendaItemComplementoItemDto> {
public:
    VendaItemComplementoItemRepositoryLocal();
    ~VendaItemComplementoItemRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("venda_item_complemento_item"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const VendaItemComplementoItemDto& record) const override;
    // From the sale query's row (times prefixed, the rest as in the table).
    VendaItemComplementoItemDto fromMap(const Row& row) const override;
    // Updated when a row with its id exists (deleted ones included), else inserted.
    void saveOrUpdateInTransaction(VendaItemComplementoItemDto& record, Transaction& txn, bool sincronizacao);
    // Add-ons have no filhos and so no appendChildrenToBatch; this is the way to queue a single
    // one.
    void appendBatch(VendaItemComplementoItemDto& record, Batch& batch) const { appendBatchInsert(record, batch); }
};

extern template class BaseRepositoryLocal<VendaItemDto>;
// Declared besides the base template because explicitly instantiating a derived class does not
// instantiate the members of its base.
extern template class VendaFilhoRepositoryLocal<VendaItemDto>;

// Sale items, the child table here that overrides both write hooks, since add-ons hang off each
// item. The add-on table requires an existing id_venda_item, which is why the item row goes first.
class VendaItemRepositoryLocal final : public VendaFilhoRepositoryLocal<VendaItemDto> {
public:
    VendaItemRepositoryLocal();
    ~VendaItemRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("venda_item"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const VendaItemDto& record) const override;
    // From the sale query's row: "id_venda_item", "id_venda" and "venda_item_<column>".
    VendaItemDto fromMap(const Row& row) const override;
    void validate(const VendaItemDto& record, bool sincronizacao) const override;
    std::vector<VendaItemDto*> filhos(VendaDto& venda) const override;

    VendaItemComplementoItemRepositoryLocal complementos;

protected:
    // The stock trigger gives the quantity back when data_hora_deletado goes from NULL to a value,
    // so the map must keep setting that column.
    ColumnValues deleteMap(const VendaItemDto& record) const override;
    void aposGravar(VendaItemDto& record, Transaction& txn, bool sincronizacao) override;
    void aposBatch(VendaItemDto& record, Batch& batch) override;
};

extern template class BaseRepositoryLocal<VendaItemComposicaoDto>;
extern template class VendaFilhoRepositoryLocal<VendaItemComposicaoDto>;

// Composition lines are referenced by venda_item.id_venda_item_composicao, so with foreign keys
// enforced they have to be stored before the items that point at them.
class VendaItemComposicaoRepositoryLocal final : public VendaFilhoRepositoryLocal<VendaItemComposicaoDto> {
public:
    VendaItemComposicaoRepositoryLocal();
    ~VendaItemComposicaoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("venda_item_composicao"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const VendaItemComposicaoDto& record) const override;
    VendaItemComposicaoDto fromMap(const Row& row) const override;
    void validate(const VendaItemComposicaoDto& record, bool sincronizacao) const override;
    std::vector<VendaItemComposicaoDto*> filhos(VendaDto& venda) const override;
};

extern template class BaseRepositoryLocal<VendaFormaPagamentoDto>;
extern template class VendaFilhoRepositoryLocal<VendaFormaPagamentoDto>;

class VendaFormaPagamentoRepositoryLocal final : public VendaFilhoRepositoryLocal<VendaFormaPagamentoDto> {
public:
    VendaFormaPagamentoRepositoryLocal();
    ~VendaFormaPagamentoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("venda_forma_pagamento"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const VendaFormaPagamentoDto& record) const override;
    // From the sale query's row; the transaction is read by the sale repository.
    VendaFormaPagamentoDto fromMap(const Row& row) const override;
    void validate(const VendaFormaPagamentoDto& record, bool sincronizacao) const override;
    std::vector<VendaFormaPagamentoDto*> filhos(VendaDto& venda) const override;

protected:
    ColumnValues deleteMap(const VendaFormaPagamentoDto& record) const override;
};

extern template class BaseRepositoryLocal<VendaAtendimentoDto>;
extern template class VendaFilhoRepositoryLocal<VendaAtendimentoDto>;

// Adds no validate or deleteMap of its own, so the inherited ones apply. updateVersao differs from
// updateInTransaction in treating a missing row as an error.
class VendaAtendimentoChildRepositoryLocal final : public VendaFilhoRepositoryLocal<VendaAtendimentoDto> {
public:
    VendaAtendimentoChildRepositoryLocal();
    ~VendaAtendimentoChildRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("venda_atendimento"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const VendaAtendimentoDto& record) const override;
    VendaAtendimentoDto fromMap(const Row& row) const override;
    std::vector<VendaAtendimentoDto*> filhos(VendaDto& venda) const override;
    // Raises "Nenhum registro atualizado." when no row has the record's id.
    void updateVersao(const VendaAtendimentoDto& record, Transaction& txn);
};

extern template class BaseRepositoryLocal<VendaTaxaServicoDto>;
extern template class VendaFilhoRepositoryLocal<VendaTaxaServicoDto>;

class VendaTaxaServicoRepositoryLocal final : public VendaFilhoRepositoryLocal<VendaTaxaServicoDto> {
public:
    VendaTaxaServicoRepositoryLocal();
    ~VendaTaxaServicoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("venda_taxa_servico"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const VendaTaxaServicoDto& record) const override;
    VendaTaxaServicoDto fromMap(const Row& row) const override;
    std::vector<VendaTaxaServicoDto*> filhos(VendaDto& venda) const override;
};

extern template class BaseRepositoryLocal<VendaItemTransferenciaDto>;

// The item transfers between attendances; written by the merge of tabs, read with the items.
class VendaItemTransferenciaRepositoryLocal final : public BaseRepositoryLocal<VendaItemTransferenciaDto> {
public:
    VendaItemTransferenciaRepositoryLocal();
    ~VendaItemTransferenciaRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("venda_item_transferencia"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const VendaItemTransferenciaDto& record) const override;
    VendaItemTransferenciaDto fromMap(const Row& row) const override;
    // Only positive quantities are moved.
    void validate(const VendaItemTransferenciaDto& record, bool sincronizacao) const override;
    // Inserts only: this class does not derive from the sale-child template, so no hook follows.
    // The caller receives the id and decides whether to store it in the record.
    QString saveInTransaction(VendaItemTransferenciaDto& record, Transaction& txn, bool sincronizacao = false)
    {
        return insertNew(record, txn.db(), sincronizacao, &txn);
    }
};
