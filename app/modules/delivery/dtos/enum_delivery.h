/*
 * Turns the integers stored for a delivery order into typed values, and those values into
 * Portuguese display text. Reading goes through the `getByValue` specialisations, which answer an
 * absent or out-of-range integer with an empty optional instead of an invalid enumerator. The
 * enumerators carry the stored numbers themselves, so no separate table maps one to the other. A
 * last conversion carries the payment choice of the delivery over to the payment enum used by
 * sales.
 */
#pragma once

#include <array>
#include <optional>

#include <QString>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"

// The enumerations of a delivery order, stored as their integers.

enum class EnumDeliveryPedidoStatus : int {
    // Renumbering changes the meaning of rows already stored. A new state also needs a wider bound
    // in its `getByValue` and a case in `descricao`.
    aguardandoConfirmacao = 0, aberto = 1, emPreparo = 2, prontoParaRetirar = 3, prontoParaEntregar = 4,
    saiuParaEntrega = 5, finalizado = 6,
};
enum class EnumDeliveryTipoEntrega : int { retiradaNoLocal = 1, entregaNoEndereco = 2, consumirNoLocal = 3 };
enum class EnumDeliveryMomentoCobranca : int { cobrancaAntecipada = 1, cobrancaNaEntrega = 2 };
enum class EnumDeliveryFormaPagamentoEntrega : int { cartao = 1, dinheiro = 2, pix = 3 };

namespace EnumDeliveryHelper {

// Has no general body. The enum cannot be deduced from the argument, so callers name it, as in
// `getByValue<EnumDeliveryTipoEntrega>(2)`.
template <typename E>
std::optional<E> getByValue(std::optional<int> v);

template <>
inline std::optional<EnumDeliveryPedidoStatus> getByValue(std::optional<int> v)
{
    // The empty test must come first, because `*v` on an empty optional is undefined. The range
    // has no gaps, which is what lets the cast stand without a lookup: 6 gives `finalizado`, 7
    // gives nullopt.
    if (!v || *v < 0 || *v > 6) return std::nullopt;
    return static_cast<EnumDeliveryPedidoStatus>(*v);
}
template <>
inline std::optional<EnumDeliveryTipoEntrega> getByValue(std::optional<int> v)
{
    // Numbering starts at 1 here, so a stored 0 is rejected.
    if (!v || *v < 1 || *v > 3) return std::nullopt;
    return static_cast<EnumDeliveryTipoEntrega>(*v);
}
template <>
inline std::optional<EnumDeliveryMomentoCobranca> getByValue(std::optional<int> v)
{
    if (!v || *v < 1 || *v > 2) return std::nullopt;
    return static_cast<EnumDeliveryMomentoCobranca>(*v);
}
template <>
inline std::optional<EnumDeliveryFormaPagamentoEntrega> getByValue(std::optional<int> v)
{
    if (!v || *v < 1 || *v > 3) return std::nullopt;
    return static_cast<EnumDeliveryFormaPagamentoEntrega>(*v);
}

inline QString descricao(EnumDeliveryPedidoStatus s)
{
    switch (s) {
    case EnumDeliveryPedidoStatus::aguardandoConfirmacao: return QStringLiteral("A confirmar");
    case EnumDeliveryPedidoStatus::aberto: return QStringLiteral("Aberto");
    case EnumDeliveryPedidoStatus::emPreparo: return QStringLiteral("Em preparo");
    case EnumDeliveryPedidoStatus::prontoParaRetirar: return QStringLiteral("Pronto para retirar");
    case EnumDeliveryPedidoStatus::prontoParaEntregar: return QStringLiteral("Pronto para entregar");
    case EnumDeliveryPedidoStatus::saiuParaEntrega: return QStringLiteral("Saiu para entrega");
    case EnumDeliveryPedidoStatus::finalizado: return QStringLiteral("Finalizado");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}
inline QString descricao(EnumDeliveryTipoEntrega t)
{
    switch (t) {
    case EnumDeliveryTipoEntrega::retiradaNoLocal: return QStringLiteral("Retirada no local");
    case EnumDeliveryTipoEntrega::entregaNoEndereco: return QStringLiteral("Entrega no endereço");
    case EnumDeliveryTipoEntrega::consumirNoLocal: return QStringLiteral("Consumir no local");
    }
    return {};
}
inline QString descricao(EnumDeliveryMomentoCobranca m)
{
    // Any value other than `cobrancaAntecipada` gets the second text; there is no empty result
    // here.
    return m == EnumDeliveryMomentoCobranca::cobrancaAntecipada ? QStringLiteral("Cobrança antecipada")
                                                                 : QStringLiteral("Cobrança na entrega");
}
inline QString descricao(EnumDeliveryFormaPagamentoEntrega f)
{
    switch (f) {
    case EnumDeliveryFormaPagamentoEntrega::cartao: return QStringLiteral("Cartão");
    case EnumDeliveryFormaPagamentoEntrega::dinheiro: return QStringLiteral("Dinheiro");
    case EnumDeliveryFormaPagamentoEntrega::pix: return QStringLiteral("Pix");
    }
    return {};
}
inline EnumFormaPagamento toEnumFormaPagamento(EnumDeliveryFormaPagamentoEntrega f)
{
    switch (f) {
    // The delivery choice does not tell credit from debit: `cartao` becomes credit.
    case EnumDeliveryFormaPagamentoEntrega::cartao: return EnumFormaPagamento::cartaoCredito;
    case EnumDeliveryFormaPagamentoEntrega::dinheiro: return EnumFormaPagamento::dinheiro;
    case EnumDeliveryFormaPagamentoEntrega::pix: return EnumFormaPagamento::pix;
    }
    return EnumFormaPagamento::dinheiro;
}

}  // namespace EnumDeliveryHelper
