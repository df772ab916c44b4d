#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The sale item records as far as the item grouping reads and writes them; the sale model adds
// the rest of their fields (and their storage) around these.

struct VendaItemComplementoItemDto {
    std::optional<QString> idComplemento = std::nullopt;
    std::optional<QString> descricao = std::nullopt;

    VendaItemComplementoItemDto clone() const { return *this; }
    bool operator==(const VendaItemComplementoItemDto&) const = default;
};

// An item made of several flavours; its items point to it by `idVendaItemComposicao`.
struct VendaItemComposicaoDto {
    BaseDtoFields base;
    std::optional<QString> descricao = std::nullopt;
};

struct VendaItemDto {
    std::optional<QString> idProduto = std::nullopt;
    std::optional<QString> idVendaItemComposicao = std::nullopt;
    std::optional<QString> descricao = std::nullopt;
    int casasDecimaisUnidade = 0;
    double valorUnitario = 0;
    double qtd = 0;
    double valorTotalBruto = 0;
    double valorTotalLiquido = 0;
    double valorTotalOperacao = 0;
    double descontoReais = 0;
    double comissaoReais = 0;
    std::optional<double> valorTotalComplementos = std::nullopt;
    std::optional<double> taxaEntregaReaisOperacao = std::nullopt;
    std::optional<double> taxaServicoReaisOperacao = std::nullopt;
    std::optional<double> descontoReaisOperacao = std::nullopt;
    std::optional<bool> cancelado = std::nullopt;
    std::optional<QString> observacao = std::nullopt;
    QList<VendaItemComplementoItemDto> vendaItemComplementoItems;

    // Every field copied, the add-on entries one by one.
    VendaItemDto clone() const
    {
        VendaItemDto copy = *this;
        copy.vendaItemComplementoItems.clear();
        for (const auto& c : vendaItemComplementoItems) copy.vendaItemComplementoItems.append(c.clone());
        return copy;
    }
    bool operator==(const VendaItemDto&) const = default;
};
