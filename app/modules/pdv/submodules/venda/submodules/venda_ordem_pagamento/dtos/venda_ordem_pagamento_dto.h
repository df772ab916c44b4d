/*
 * Describes a payment order as it is stored and gives the conversions of its status. A stored
 * integer becomes a status through getByValue, which answers none for what it does not know and
 * leaves the reaction to the caller. The record itself is a plain aggregate that is filled by
 * position, so the order of its fields is part of its use.
 */
#pragma once

#include <array>
#include <optional>

#include <QDateTime>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// Status of a payment order at the payment-order service, stored as its integer.
enum class EnumStatusOrdemPagamento : int { pendente = 0, finalizada = 1, cancelada = 2, importada = 3 };

namespace EnumStatusOrdemPagamentoHelper {
// The range test stands in for a list of cases, so it relies on the codes running from 0 to 3
// without a gap: 2 gives cancelada, while 4, -1 and null give none. A new status needs the upper
// bound raised too.
inline std::optional<EnumStatusOrdemPagamento> getByValue(std::optional<int> v)
{
    if (!v || *v < 0 || *v > 3) return std::nullopt;
    return static_cast<EnumStatusOrdemPagamento>(*v);
}
inline const char* nome(EnumStatusOrdemPagamento s)
{
    switch (s) {
    case EnumStatusOrdemPagamento::pendente: return "pendente";
    case EnumStatusOrdemPagamento::finalizada: return "finalizada";
    case EnumStatusOrdemPagamento::cancelada: return "cancelada";
    case EnumStatusOrdemPagamento::importada: return "importada";
    }
    // Reached only by a value outside the enumerators, such as one made by a bare cast.
    return "";
}
inline QString descricao(EnumStatusOrdemPagamento s)
{
    switch (s) {
    case EnumStatusOrdemPagamento::pendente: return QStringLiteral("Pendente");
    case EnumStatusOrdemPagamento::finalizada: return QStringLiteral("Finalizada");
    case EnumStatusOrdemPagamento::cancelada: return QStringLiteral("Cancelada");
    case EnumStatusOrdemPagamento::importada: return QStringLiteral("Importada");
    }
    return {};
}
}  // namespace EnumStatusOrdemPagamentoHelper

// A payment order sent for a sale (table venda_ordem_pagamento).
struct VendaOrdemPagamentoDto {
    BaseDtoFields base;
    int idOrdemPagamento = 0;
    std::optional<QString> idVenda = std::nullopt;
    EnumStatusOrdemPagamento status = EnumStatusOrdemPagamento::pendente;
    QString nomePOS;

    // A new order carries its identity and creation time from the start.
    static VendaOrdemPagamentoDto novo(BaseDtoFields base, int idOrdemPagamento, std::optional<QString> idVenda,
                                       EnumStatusOrdemPagamento status, QString nomePOS)
    {
        base.generateInitialFields();
        return VendaOrdemPagamentoDto{std::move(base), idOrdemPagamento, std::move(idVenda), status, std::move(nomePOS)};
    }
    void setParentId(const QString& id) { idVenda = id; }
    bool operator==(const VendaOrdemPagamentoDto&) const = default;
};
