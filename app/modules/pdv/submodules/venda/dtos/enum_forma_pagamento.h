#pragma once

#include <array>
#include <optional>

#include <QString>

// The payment methods of a sale. Each carries the integer stored in the tables and the
// synchronisation records; the declaration order below is the order of the screens and differs
// from those integers, so code always stores `valor`, never a position.
enum class EnumFormaPagamento : int {
    dinheiro = 0,
    cartaoCredito = 1,
    cartaoDebito = 4,
    crediario = 2,
    valeAlimentacao = 5,
    valeRefeicao = 6,
    pix = 3,
    outros = 7,
};

namespace EnumFormaPagamentoHelper {

inline constexpr std::array<EnumFormaPagamento, 8> values{
    EnumFormaPagamento::dinheiro,        EnumFormaPagamento::cartaoCredito, EnumFormaPagamento::cartaoDebito,
    EnumFormaPagamento::crediario,       EnumFormaPagamento::valeAlimentacao, EnumFormaPagamento::valeRefeicao,
    EnumFormaPagamento::pix,             EnumFormaPagamento::outros,
};

inline int valor(EnumFormaPagamento f) { return static_cast<int>(f); }

inline std::optional<EnumFormaPagamento> getByValue(std::optional<int> v)
{
    if (!v) return std::nullopt;
    for (EnumFormaPagamento f : values)
        if (valor(f) == *v) return f;
    return std::nullopt;
}

inline QString descricao(EnumFormaPagamento f)
{
    switch (f) {
    case EnumFormaPagamento::dinheiro: return QStringLiteral("Dinheiro");
    case EnumFormaPagamento::cartaoCredito: return QStringLiteral("Cartão de crédito");
    case EnumFormaPagamento::cartaoDebito: return QStringLiteral("Cartão de débito");
    case EnumFormaPagamento::crediario: return QStringLiteral("Crediário");
    case EnumFormaPagamento::valeAlimentacao: return QStringLiteral("Vale Alimentação");
    case EnumFormaPagamento::valeRefeicao: return QStringLiteral("Vale Refeição");
    case EnumFormaPagamento::pix: return QStringLiteral("Pix");
    case EnumFormaPagamento::outros: return QStringLiteral("Outros");
    }
    return {};
}

inline const char* nome(EnumFormaPagamento f)
{
    switch (f) {
    case EnumFormaPagamento::dinheiro: return "dinheiro";
    case EnumFormaPagamento::cartaoCredito: return "cartaoCredito";
    case EnumFormaPagamento::cartaoDebito: return "cartaoDebito";
    case EnumFormaPagamento::crediario: return "crediario";
    case EnumFormaPagamento::valeAlimentacao: return "valeAlimentacao";
    case EnumFormaPagamento::valeRefeicao: return "valeRefeicao";
    case EnumFormaPagamento::pix: return "pix";
    case EnumFormaPagamento::outros: return "outros";
    }
    return "";
}

inline bool isCartao(EnumFormaPagamento f)
{
    return f == EnumFormaPagamento::cartaoCredito || f == EnumFormaPagamento::cartaoDebito ||
           f == EnumFormaPagamento::valeAlimentacao || f == EnumFormaPagamento::valeRefeicao;
}

// Store credit is settled later, on its due date.
inline bool isFlutuante(EnumFormaPagamento f) { return f == EnumFormaPagamento::crediario; }

}  // namespace EnumFormaPagamentoHelper

// Card brands of a payment, numbered by the fiscal documents' brand codes.
enum class EnumBandeiraCartao : int {
    visa = 1, mastercard = 2, americanExpress = 3, sorocred = 4, dinersClub = 5, elo = 6, hipercard = 7, aura = 8,
    cabal = 9, alelo = 10, banesCard = 11, calCard = 12, credz = 13, discover = 14, goodCard = 15, greenCard = 16,
    hiper = 17, jcB = 18, mais = 19, maxVan = 20, policard = 21, redeCompras = 22, sodexo = 23, valeCard = 24,
    verocheque = 25, vr = 26, ticket = 27, outros = 99,
};

namespace EnumBandeiraCartaoHelper {
inline std::optional<EnumBandeiraCartao> getByValue(std::optional<int> v)
{
    if (!v) return std::nullopt;
    if ((*v >= 1 && *v <= 27) || *v == 99) return static_cast<EnumBandeiraCartao>(*v);
    return std::nullopt;
}
}  // namespace EnumBandeiraCartaoHelper
