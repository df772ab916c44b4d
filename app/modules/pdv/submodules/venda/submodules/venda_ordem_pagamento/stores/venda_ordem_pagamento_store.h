/*
 * Keeps a payment order in memory while its sale is open, with an observable status from which the
 * yes/no questions are derived. The factory builds it from a stored record and toDto gives the
 * record back, with the current status in place of the one loaded.
 */
#pragma once

#include <memory>
#include <string>

#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/dtos/venda_ordem_pagamento_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// A payment order of an open sale; only its status changes in memory.
class VendaOrdemPagamentoStore {
public:
    VendaOrdemPagamentoStore(BaseStoreFields base, int idOrdemPagamento, std::optional<QString> idVenda,
                             EnumStatusOrdemPagamento status, QString nomePOS)
        : base(std::move(base)), idOrdemPagamento(idOrdemPagamento), idVenda(std::move(idVenda)),
          nomePOS(std::move(nomePOS)), status(status)
    {
    }
    VendaOrdemPagamentoStore(const VendaOrdemPagamentoStore&) = delete;
    VendaOrdemPagamentoStore& operator=(const VendaOrdemPagamentoStore&) = delete;

    BaseStoreFields base;
    int idOrdemPagamento;
    std::optional<QString> idVenda;
    QString nomePOS;
    Observable<EnumStatusOrdemPagamento> status;

    bool pendente() const { return status() == EnumStatusOrdemPagamento::pendente; }
    bool finalizada() const { return status() == EnumStatusOrdemPagamento::finalizada; }
    bool cancelada() const { return status() == EnumStatusOrdemPagamento::cancelada; }
    bool importada() const { return status() == EnumStatusOrdemPagamento::importada; }
    // True once the order is finalizada or cancelada. A pending order blocks changes to the sale,
    // and so does an imported one, although it is no longer pending.
    bool podeAlterarVenda() const { return finalizada() || cancelada(); }

    VendaOrdemPagamentoDto toDto() const
    {
        // Filled by position in the DTO's order, where status comes before nomePOS; this class
        // declares those two the other way round.
        return VendaOrdemPagamentoDto{base.toBaseDtoFields(), idOrdemPagamento, idVenda, status(), nomePOS};
    }
    std::string toString() const;
};

namespace VendaOrdemPagamentoStoreFactory {
// The identity is copied into store fields first, so the new store shares no state with the
// record, which can be changed or dropped afterwards.
inline std::shared_ptr<VendaOrdemPagamentoStore> fromDto(const VendaOrdemPagamentoDto& dto)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(dto.base);
    return std::make_shared<VendaOrdemPagamentoStore>(base, dto.idOrdemPagamento, dto.idVenda, dto.status, dto.nomePOS);
}
}  // namespace VendaOrdemPagamentoStoreFactory
