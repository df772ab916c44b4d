#pragma once

#include <functional>
#include <optional>

#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"
#include "modules/pdv/submodules/venda/dtos/enum_tipo_venda.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The settlement of one instalment while a sale is paid: its interest, fine and net value
// follow from the instalment, the copied rates and the settlement moment.
class RecebimentoPagamentoStore : public IPdvOperacao {
public:
    using Relogio = std::function<QDateTime()>;

    explicit RecebimentoPagamentoStore(Relogio relogio = {});
    RecebimentoPagamentoStore(const RecebimentoPagamentoStore&) = delete;
    RecebimentoPagamentoStore& operator=(const RecebimentoPagamentoStore&) = delete;

    BaseStoreFields base;
    std::optional<QString> idVenda;
    std::optional<ClienteDto> cliente;
    ContaPagarReceberDto contaPagarReceber;
    double valor = 0;
    int carencia = 0;
    std::optional<EnumTipoJuros> tipoJuros;
    double jurosPercentual = 0;
    double multaPercentual = 0;
    std::optional<QDateTime> dataLiquidacao;
    // What forms other than store credit paid of it; written by the sale's spreading of payments.
    double valorLiquidado = 0;
    Observable<bool> selecionado{false};

    void setSelecionado(std::optional<bool> valor) { selecionado = valor.value_or(false); }

    // Late once the settlement day is after the due day plus the grace days.
    bool emAtraso() const;
    double jurosReais() const;
    double multaReais() const;
    struct Encargos {
        double juros = 0;
        double multa = 0;
    };
    // Both, from one reading of the due day and the settlement moment (a report works out
    // thousands, and placing a day on the clock is the dearest part).
    Encargos encargos() const;
    double valorLiquido() const;
    bool isLiquidado() const { return dataLiquidacao.has_value(); }
    double valorAtivo() const { return isLiquidado() ? 0 : valorLiquido(); }
    // The part paid with store credit, which became a new instalment.
    double valorReparcelado() const { return isLiquidado() ? valorLiquido() - valorLiquidado : 0; }
    std::optional<QDateTime> dataEmissao() const { return contaPagarReceber.base.dataHoraCriado; }
    // Shown as overdue from the day after the last day of grace.
    bool isVencida() const;
    // As an operation of the sale it is paid for its net value; what forms other than store
    // credit cover of it is its valorLiquidado.
    double valorOperacao() const override { return valorLiquido(); }
    TipoPdvOperacao tipoOperacao() const override { return TipoPdvOperacao::Recebimento; }
    double valorLiquidadoOperacao() const override { return valorLiquidado; }
    void setValorLiquidadoOperacao(double v) override { valorLiquidado = v; }

    RecebimentoPagamentoDto toDto() const;
    // What the settlement page compares to see a change: every input but valorLiquidado.
    size_t hashCode() const;

private:
    static bool emAtraso(const QDateTime& vencimento, const QDateTime& liquidacao, int carencia);
    QDateTime vencimentoEfetivo() const;
    QDateTime liquidacaoEfetiva() const;
    Relogio agora_;
};

namespace RecebimentoPagamentoStoreFactory {
std::unique_ptr<RecebimentoPagamentoStore> fromDto(const RecebimentoPagamentoDto& dto, RecebimentoPagamentoStore::Relogio relogio = {});
// A new settlement of an open instalment, settled now under the present settings.
std::unique_ptr<RecebimentoPagamentoStore> novo(const ContaPagarReceberDto& conta, const FinanceiroConfigDto& config,
                                                RecebimentoPagamentoStore::Relogio relogio = {});
// An instalment as the receivables report shows it, with its settlement when it has one.
std::unique_ptr<RecebimentoPagamentoStore> contaPagarReceber(const ContaPagarReceberDto& conta, const FinanceiroConfigDto& config,
                                                             const std::optional<RecebimentoPagamentoDto>& recebimento = {},
                                                             const std::optional<ClienteDto>& cliente = {},
                                                             RecebimentoPagamentoStore::Relogio relogio = {});
}  // namespace RecebimentoPagamentoStoreFactory
