/*
 * Carries one sale as plain data, with its totals, customer, payments, items and attached records,
 * plus read-only views computed from them. The methods keep no cache, so each call reflects the
 * fields as they are then. VendaDisplay offers the formatting that works on loose values, for
 * callers that have no VendaDto at hand.
 */
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>

#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"
#include "modules/pdv/submodules/venda/dtos/enum_tipo_venda.h"
#include "modules/pdv/submodules/venda/dtos/venda_delivery_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_item_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"
#include "modules/pdv/submodules/venda/submodules/taxa/dtos/venda_taxa_servico_dto.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/dtos/venda_ordem_pagamento_dto.h"
#include "shared/dtos/base_dto_fields.h"

// A receivable of the sale (its store-credit payments), carried with it while it is saved.
struct VendaContaPagarReceberDto : ContaPagarReceberDto {
    bool operator==(const VendaContaPagarReceberDto& o) const
    {
        // VendaDto's equality reaches this operator through contasPagarReceber, so a receivable's
        // field must be listed here for a change in it to make two sales differ.
        return base == o.base && tipoConta == o.tipoConta && idCliente == o.idCliente && idVenda == o.idVenda &&
               idVendaFormaPagamento == o.idVendaFormaPagamento && positivaNegativa == o.positivaNegativa &&
               valor == o.valor && vencimento == o.vencimento && documento == o.documento;
    }
};

// The plain record of one sale with every child record.
struct VendaDto {
    BaseDtoFields base;
    std::optional<int> codigoVenda = std::nullopt;
    std::optional<int> codigoDispositivo = std::nullopt;
    // Compared with this device's own id by criadoPeloProprioDispositivo.
    std::optional<QString> idDispositivo = std::nullopt;
    std::optional<QDateTime> dataHoraFinalizada = std::nullopt;
    std::optional<bool> vendaCancelada = std::nullopt;
    // The totals are stored values: no method of this struct recalculates them when items,
    // discounts or payments change, so whoever edits those must update the totals as well.
    double valorTotalBrutoItens = 0;
    std::optional<double> valorTotalComplementosItens = std::nullopt;
    std::optional<double> valorTotalDescontoReaisItens = std::nullopt;
    std::optional<double> valorTotalTaxasServico = std::nullopt;
    double valorTotalLiquidoItens = 0;
    double descontoPercentual = 0;
    double descontoReais = 0;
    std::optional<bool> informadoDescontoPercentualOuReais = std::nullopt;
    double valorTotalLiquido = 0;
    double valorTotalLiquidoRecebimentos = 0;
    double valorTotal = 0;
    double valorPago = 0;
    double valorTroco = 0;
    std::optional<VendaClienteDto> cliente = std::nullopt;
    VendaPagamento pagamento;
    QList<VendaItemDto> vendaItens;
    // Kept beside the items, not inside them, so code that copies or filters vendaItens has to
    // deal with this list separately.
    QList<VendaItemComposicaoDto> composicoes;
    std::optional<QString> cpfCnpjNotaFiscal = std::nullopt;
    std::optional<QString> observacao = std::nullopt;
    std::optional<bool> podeSerImpressa = std::nullopt;
    std::optional<bool> podeSerCompartilhada = std::nullopt;
    std::optional<QString> idNotaFiscal = std::nullopt;
    std::optional<VendaDelivery> delivery = std::nullopt;
    // When absent, the titles show "Negociação", yet comparisons with a specific kind fail, so
    // isAtendimento is false.
    std::optional<EnumTipoVenda> tipoVenda = std::nullopt;
    std::vector<RecebimentoPagamentoDto> recebimentosPagamentos;
    QList<VendaContaPagarReceberDto> contasPagarReceber;
    std::optional<QString> idOperador = std::nullopt;
    std::optional<int> numeroAtendimento = std::nullopt;
    std::optional<VendaAtendimentoDto> atendimento = std::nullopt;
    // Starts at 1, whereas VendaAtendimentoSimpleDto starts its versao at 0.
    int versao = 1;
    QList<VendaTaxaServicoDto> taxasServico;
    bool finalizacaoAtendimentos = false;
    std::vector<VendaOrdemPagamentoDto> ordensPagamento;
    // This flag and the two after it start absent, which is distinct from false. Testing the
    // optional itself only tells whether a value was filled in; the value has to be read
    // separately.
    std::optional<bool> notaFiscalComSituacaoParaExcluirVenda = std::nullopt;
    std::optional<bool> pertenceAoCaixaAberto = std::nullopt;
    std::optional<bool> existeCrediarioLiquidado = std::nullopt;

    QString codigoVendaDisplay() const;
    QString tituloVendaDisplay() const;
    QString tituloVendaPAFDisplay() const;
    QString tipoVendaDisplay() const;
    // Looks only at the iFood id and not at tipoVenda; tipoVendaDisplay checks the kind before
    // calling it.
    bool isIFood() const { return delivery && delivery->iFood && !delivery->iFood->id.isEmpty(); }
    bool isEntregaEndereco() const;
    bool isAtendimento() const { return tipoVenda == EnumTipoVenda::atendimento; }
    // A sale without a customer and a customer without an id both give an absent result.
    std::optional<QString> idCliente() const { return cliente ? cliente->idCliente : std::nullopt; }
    bool criadoPeloProprioDispositivo() const;
    QList<VendaItemDto> itensNaoCancelados() const;
    // An item leaves this list as soon as its base gets a creation or deletion time, so read it
    // before stamping the records; composicoesNovas follows the same rule.
    QList<VendaItemDto> itensNovos() const;
    QList<VendaItemComposicaoDto> composicoesNovas() const;
    QList<VendaItemComposicaoDto> composicoesNaoCanceladas() const;
    QList<VendaItemDto> itensAgrupados() const;
    QList<std::variant<RecebimentoPagamentoDto, VendaItemDto>> itensMaisRecebimentos() const;

    // Lists are compared in order, so the same items in another sequence make two sales unequal,
    // and amounts must match exactly. A new member joins the comparison by itself, provided its
    // type has an equality operator.
    bool operator==(const VendaDto&) const = default;
};

namespace VendaDisplay {
// Device 7 and sale 42 give "007.42".
QString codigoVenda(std::optional<int> codigoDispositivo, std::optional<int> codigoVenda);
// palavraComanda is used only for a tab and is joined directly to the identifier, so it must bring
// its own trailing space, as in "Comanda ".
QString tituloAtendimento(const VendaAtendimentoDto& a, const QString& palavraComanda);
// The centralised base's id of this device; absent while it has none.
std::optional<QString> idDispositivoLocal();
}  // namespace VendaDisplay

