#pragma once

#include <vector>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_transacao_dto.h"
#include "shared/repositories/child_table_repository_local.h"

extern template class BaseRepositoryLocal<VendaFormaPagamentoTransacaoDto>;

// The card transactions of a sale's payments. They hang off the payments, not off the sale:
// each row keeps naming its own payment, whatever id the sale's child walk passes.
class VendaFormaPagamentoTransacaoRepositoryLocal : public BaseRepositoryLocal<VendaFormaPagamentoTransacaoDto>,
                                                   public IChildRepositoryOf<VendaDto> {
public:
    VendaFormaPagamentoTransacaoRepositoryLocal();
    ~VendaFormaPagamentoTransacaoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("venda_forma_pagamento_transacao"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const VendaFormaPagamentoTransacaoDto& record) const override;
    // A model value that matches no model fails the read.
    VendaFormaPagamentoTransacaoDto fromMap(const Row& row) const override;
    // The transaction part of a payment row of the sale queries; an unknown model reads as none.
    VendaFormaPagamentoTransacaoDto fromMapVendaFormaPagamento(const Row& row) const;

    // The transaction of every payment that has one, in payment order.
    std::vector<VendaFormaPagamentoTransacaoDto*> getItens(VendaDto& venda) const;

    QString saveInTransaction(VendaFormaPagamentoTransacaoDto& record, Transaction& txn, bool sincronizacao = false);
    QString updateInTransaction(VendaFormaPagamentoTransacaoDto& record, Transaction& txn, bool sincronizacao = false);

    void insertChildren(VendaDto& parent, const QString& parentId, Transaction& txn, bool sincronizacao) override;
    void saveOrUpdateChildren(VendaDto& parent, const QString& parentId, Transaction& txn, bool sincronizacao) override;
    void deleteStoredChildren(VendaDto& parent, Transaction& txn) override;
    void appendChildrenToBatch(VendaDto& parent, const QString& parentId, Batch& batch) override;
    void stampChildrenDeleted(VendaDto& parent, const QDateTime& time) override;
    void clearChildTable() override { deleteAll(); }
    void loadChildren(const std::vector<VendaDto*>& parents, const ChildLoadOptions& options) const override;
};

// A charge sent to a terminal whose sale is not stored yet: the payment and the sale as it
// stood (its contract JSON, holding the transaction once approved).
struct TransacaoPendenteDto {
    qint64 id = 0;
    QString idVendaFormaPagamento;
    QString vendaJson;
    std::optional<QDateTime> dataHoraCriado;
};

// The charges in flight. Every write is its own statement, committed at once (or inside the
// sale's transaction), so a killed process leaves each row whole.
class TransacaoPendenteRepositoryLocal {
public:
    QString getTableName() const { return tableName_; }
    QString getIdColumnName() const { return QStringLiteral("id_") + tableName_; }
    void create(Batch& batch) const;

    // The payment's row with this JSON: a new one, or the one an earlier charge of it left.
    qint64 registrar(const QString& idVendaFormaPagamento, const QString& vendaJson);
    // One UPDATE.
    void atualizarVenda(qint64 id, const QString& vendaJson);
    void remover(qint64 id);
    void removerDosPagamentos(const QStringList& idsPagamentos, Transaction& txn);
    std::optional<TransacaoPendenteDto> getByPagamento(const QString& idVendaFormaPagamento);
    std::vector<TransacaoPendenteDto> getAll();

private:
    QString tableName_ = QStringLiteral("transacao_pendente");
};
