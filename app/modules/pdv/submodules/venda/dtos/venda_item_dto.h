/*
 * Holds the product lines of a sale in memory: single items, their add-on entries, and composition
 * lines that group several items. The structs are plain values whose ids tie them together:
 * setParentId stamps the owner's id on a child before it is written, and an item names its
 * composition line through idVendaItemComposicao. An empty optional means the value is not known,
 * which is different from zero. Amounts are only carried here; no method recalculates a total when
 * a price, quantity or discount changes.
 */
#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "modules/produto/dtos/enum_tipo_produto_composicao.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/dtos/venda_item_transferencia_dto.h"
#include "shared/dtos/base_dto_fields.h"

// One add-on entry of a sale item (table venda_item_complemento_item). Every stored entry
// counts as selected when it is read back.
struct VendaItemComplementoItemDto {
    BaseDtoFields base;
    std::optional<QString> idVendaItem = std::nullopt;
    std::optional<QString> idComplemento = std::nullopt;
    std::optional<QString> descricao = std::nullopt;
    double preco = 0;
    std::optional<QString> descricaoComplemento = std::nullopt;
    std::optional<double> limiteMinimoComplemento = std::nullopt;
    std::optional<double> limiteMaximoComplemento = std::nullopt;

    // Overwrites the id already there, so an entry moved to another item follows its new owner.
    void setParentId(const QString& id) { idVendaItem = id; }
    VendaItemComplementoItemDto clone() const { return *this; }
    bool operator==(const VendaItemComplementoItemDto&) const = default;
};

// The operator credited with an item.
struct VendaOperador {
    // Of the operator, the item's row takes only this id; the name comes back with the row when it
    // is read.
    QString id;
    QString nome;
    bool operator==(const VendaOperador&) const = default;
};

// One product line of a sale (table venda_item).
struct VendaItemDto {
    BaseDtoFields base;
    std::optional<QString> idProduto = std::nullopt;
    std::optional<QString> idVenda = std::nullopt;
    std::optional<QString> idVendaItemComposicao = std::nullopt;
    std::optional<QString> descricao = std::nullopt;
    std::optional<QString> unidade = std::nullopt;
    int casasDecimaisUnidade = 0;
    std::optional<double> precoCustoUnitario = std::nullopt;
    std::optional<double> outrosCustosUnitario = std::nullopt;
    std::optional<double> margem = std::nullopt;
    double valorUnitario = 0;
    double qtd = 0;
    double valorTotalBruto = 0;
    std::optional<double> valorTotalComplementos = std::nullopt;
    double descontoPercentual = 0;
    double descontoReais = 0;
    QList<VendaItemComplementoItemDto> vendaItemComplementoItems;
    // Empty until someone says how the discount was given; once stored and read back, empty has
    // become false.
    std::optional<bool> informadoDescontoPercentualOuReais = std::nullopt;
    double valorTotalLiquido = 0;
    std::optional<double> descontoReaisOperacao = std::nullopt;
    std::optional<double> taxaEntregaReaisOperacao = std::nullopt;
    std::optional<double> taxaServicoReaisOperacao = std::nullopt;
    double valorTotalOperacao = 0;
    bool cancelado = false;
    std::optional<QString> observacao = std::nullopt;
    std::optional<VendaOperador> operador = std::nullopt;
    double comissaoReais = 0;
    double comissaoPercentual = 0;
    std::optional<VendaItemTransferenciaDto> vendaItemTransferencia = std::nullopt;
    std::optional<QString> idPedidoMenuDigital = std::nullopt;
    std::optional<QString> codigoPedidoMenuDigital = std::nullopt;
    std::optional<QString> idPontoImpressaoConfig = std::nullopt;
    std::optional<QString> codigoPedido = std::nullopt;
    std::optional<QDateTime> dataHoraFinalizadoPreparoKds = std::nullopt;
    std::optional<int> statusProducaoKds = std::nullopt;

    void setParentId(const QString& id) { idVenda = id; }
    // Every field copied, the add-on entries and the transfer one by one.
    VendaItemDto clone() const
    {
        // The copy keeps the id and the times, so saving it addresses the same row as the source.
        // Clearing the list touches the copy alone.
        VendaItemDto copy = *this;
        copy.vendaItemComplementoItems.clear();
        for (const auto& c : vendaItemComplementoItems) copy.vendaItemComplementoItems.append(c.clone());
        if (vendaItemTransferencia) copy.vendaItemTransferencia = vendaItemTransferencia->clone();
        return copy;
    }
    // Compares each field exactly, times and doubles included, so two items with equal content but
    // different change times are unequal.
    bool operator==(const VendaItemDto&) const = default;
};

// An item made of several items (a multi-flavour product); its items point to it by
// `idVendaItemComposicao`.
struct VendaItemComposicaoDto {
    BaseDtoFields base;
    std::optional<QString> idProduto = std::nullopt;
    std::optional<QString> idVenda = std::nullopt;
    std::optional<QString> descricao = std::nullopt;
    std::optional<QString> unidade = std::nullopt;
    int casasDecimaisUnidade = 0;
    // The default holds only for lines built in memory; a stored row must name its type.
    EnumTipoProdutoComposicao tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
    QList<VendaItemDto> itens;
    // Starts at one, unlike an item's quantity, which starts at zero.
    double qtd = 1;
    double valorUnitario = 0;
    double valorTotalBruto = 0;
    double descontoPercentual = 0;
    double descontoReais = 0;
    double valorTotalLiquido = 0;
    bool cancelado = false;
    std::optional<QString> observacao = std::nullopt;
    std::optional<QString> idPontoImpressaoConfig = std::nullopt;

    // Sets the sale on this line only; the items inside keep their own idVenda.
    void setParentId(const QString& id) { idVenda = id; }
    // For a multi-flavour line the first item's add-ons stand for the whole line.
    QList<VendaItemComplementoItemDto> complementosItens() const
    {
        // Two flavours that each list the same three add-ons give three entries, not six. A line
        // without items gives an empty list, since front() needs at least one element.
        if (tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor)
            return itens.isEmpty() ? QList<VendaItemComplementoItemDto>() : itens.front().vendaItemComplementoItems;
        QList<VendaItemComplementoItemDto> all;
        // Other compositions join the lists in item order: items with two and one add-ons give
        // three entries, and duplicates stay.
        for (const auto& i : itens) all += i.vendaItemComplementoItems;
        return all;
    }
    bool operator==(const VendaItemComposicaoDto&) const = default;
};
