#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// A session's total for one form of payment, as the cash pages show it.
class FechamentoCaixaFormaPagamentoStore {
public:
    FechamentoCaixaFormaPagamentoStore() = default;
    FechamentoCaixaFormaPagamentoStore(const FechamentoCaixaFormaPagamentoStore&) = delete;
    FechamentoCaixaFormaPagamentoStore& operator=(const FechamentoCaixaFormaPagamentoStore&) = delete;

    BaseStoreFields base;
    EnumFormaPagamento formaPagamento = EnumFormaPagamento::dinheiro;
    Observable<double> valor{0.0};
    Observable<QString> idDispositivo;

    // Without the parent id: the session's repository sets it when it writes the row.
    FechamentoCaixaFormaPagamentoDto toDto() const;
    QString toString() const;
};

// One cash session on screen: its times, its totals per form and the operations it counted.
class FechamentoCaixaStore {
public:
    FechamentoCaixaStore();
    FechamentoCaixaStore(const FechamentoCaixaStore&) = delete;
    FechamentoCaixaStore& operator=(const FechamentoCaixaStore&) = delete;

    BaseStoreFields base;
    Observable<std::optional<QDateTime>> dataAbertura;
    Observable<std::optional<QDateTime>> dataFechamento;
    Observable<std::vector<std::shared_ptr<FechamentoCaixaFormaPagamentoStore>>> formasPagamento;
    Observable<QString> idDispositivo;
    std::vector<FechamentoCaixaOperacaoItem> operacoes;

    // Sum over the per-form totals.
    Computed<double> valorTotal;
    // The cash entry's total; 0 without one.
    Computed<double> valorEmCaixaDinheiro;

    bool aberto() const { return dataAbertura().has_value() && !dataFechamento().has_value(); }
    std::vector<FechamentoCaixaOperacaoItem> operacoesCartaoCreditoSomadas() const
    {
        return FechamentoCaixaOperacaoFactory::operacoesCartaoCreditoSomadas(operacoes);
    }
    std::vector<FechamentoCaixaOperacaoItem> operacoesEmDinheiroSomadas() const
    {
        return FechamentoCaixaOperacaoFactory::operacoesEmDinheiroSomadas(operacoes);
    }

    FechamentoCaixaDto toDto() const;
    QString toString() const;
};

namespace FechamentoCaixaFormaPagamentoStoreFactory {
// An absent device id becomes the empty text.
std::shared_ptr<FechamentoCaixaFormaPagamentoStore> fromDto(const FechamentoCaixaFormaPagamentoDto& dto);
}

namespace FechamentoCaixaStoreFactory {
// None for an absent record; a record without device id cannot be shown.
std::shared_ptr<FechamentoCaixaStore> fromDto(const std::optional<FechamentoCaixaDto>& dto);
// The same, taking the record's operations instead of copying them.
std::shared_ptr<FechamentoCaixaStore> fromDto(std::optional<FechamentoCaixaDto>&& dto);
}
