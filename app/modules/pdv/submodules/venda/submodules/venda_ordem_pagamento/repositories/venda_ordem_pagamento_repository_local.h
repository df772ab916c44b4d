#pragma once

#include <vector>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/dtos/venda_ordem_pagamento_dto.h"
#include "shared/repositories/child_table_repository_local.h"

extern template class BaseRepositoryLocal<VendaOrdemPagamentoDto>;
extern template class ChildTableRepositoryLocal<VendaOrdemPagamentoDto, VendaDto>;

// The payment orders of a sale, written with the sale.
class VendaOrdemPagamentoRepositoryLocal : public ChildTableRepositoryLocal<VendaOrdemPagamentoDto, VendaDto> {
public:
    VendaOrdemPagamentoRepositoryLocal();
    ~VendaOrdemPagamentoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("venda_ordem_pagamento"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const VendaOrdemPagamentoDto& record) const override;
    // A status that matches no status fails the read.
    VendaOrdemPagamentoDto fromMap(const Row& row) const override;
    VendaOrdemPagamentoDto fromMapVenda(const Row& row) const;
    std::vector<VendaOrdemPagamentoDto>& getItens(VendaDto& venda) const override { return venda.ordensPagamento; }
    QString getParentIdColumnName() const override { return QStringLiteral("id_venda"); }

    // Writes the record over the sale's pending order row; nothing when the sale has none.
    void atualizarVendaOrdemPagamento(const VendaOrdemPagamentoDto& record);
    bool ordemPagamentoPendenteByIdVenda(const QString& idVenda) const;
    // A cancelled order is soft-deleted with the status it ended in, not left pending.
    int deleteInTransaction(const VendaOrdemPagamentoDto& record, Transaction& txn) override;
};
