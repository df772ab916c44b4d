/*
 * Translates payment methods, credit-card split kinds and card brands between enum values,
 * integers and Portuguese display text. Lookups from stored data return an empty optional when
 * nothing matches, so the caller decides what an unknown value means. For payment methods the
 * screen position and the stored integer are separate numbers: posicao gives the first, value the
 * second, and nome depends on the position. Adding a method therefore means updating the enum,
 * kTodas, the descriptions and the names array together.
 */
#pragma once

#include <array>
#include <optional>

#include <QString>

// The payment methods of a sale. Each carries the integer stored in the tables and the
// synchronisation records; the declaration order below is the order of the screens (and of every
// list of forms) and differs from those integers, so code always stores the value, never a position.
enum class EnumFormaPagamento : int {
    dinheiro = 0,
    cartaoCredito = 1,
    // Third on the screens but stored as 4. Renumbering it to match its place would change the
    // meaning of rows already stored.
    cartaoDebito = 4,
    crediario = 2,
    valeAlimentacao = 5,
    valeRefeicao = 6,
    pix = 3,
    outros = 7,
};

// How a credit-card payment was split; follows from its transaction's instalment count, never stored.
enum class EnumFormaPagamentoCartaoCredito { aVista, parcelado, indefinido };

namespace FormaPagamento {

// The lookups below search this array, so a method declared in the enum but left out here is not
// found by getByValue or getByDescription.
inline constexpr std::array<EnumFormaPagamento, 8> kTodas = {
    EnumFormaPagamento::dinheiro,        EnumFormaPagamento::cartaoCredito, EnumFormaPagamento::cartaoDebito,
    EnumFormaPagamento::crediario,       EnumFormaPagamento::valeAlimentacao, EnumFormaPagamento::valeRefeicao,
    EnumFormaPagamento::pix,             EnumFormaPagamento::outros,
};

// The place in the declared order.
inline constexpr int posicao(EnumFormaPagamento forma)
{
    // A search is needed because the stored integer is no index: pix is stored as 3 but sits at
    // index 6.
    for (size_t i = 0; i < kTodas.size(); ++i)
        if (kTodas[i] == forma) return static_cast<int>(i);
    // A value that is not in kTodas shares place 0 with dinheiro, so a result of 0 does not by
    // itself prove the method is cash.
    return 0;
}

// The stored integer.
inline constexpr int value(EnumFormaPagamento forma) { return static_cast<int>(forma); }

inline QString descricao(EnumFormaPagamento forma)
{
    // These texts are also the keys of getByDescription, so rewording one changes which input that
    // lookup accepts. Leaving out a default label lets compiler warnings point to a method that
    // has no text yet.
    switch (forma) {
    case EnumFormaPagamento::dinheiro: return QStringLiteral("Dinheiro");
    case EnumFormaPagamento::cartaoCredito: return QStringLiteral("Cartão de crédito");
    case EnumFormaPagamento::cartaoDebito: return QStringLiteral("Cartão de débito");
    case EnumFormaPagamento::crediario: return QStringLiteral("Crediário");
    case EnumFormaPagamento::valeAlimentacao: return QStringLiteral("Vale Alimentação");
    case EnumFormaPagamento::valeRefeicao: return QStringLiteral("Vale Refeição");
    case EnumFormaPagamento::pix: return QStringLiteral("Pix");
    case EnumFormaPagamento::outros: return QStringLiteral("Outros");
    }
    // Reached only by an integer cast to the enum without matching a declared method.
    return {};
}

inline QString nome(EnumFormaPagamento forma)
{
    // Indexed by place, so the names must follow the order of kTodas. For cartaoDebito posicao
    // gives 2 and the right name; its stored value 4 would pick "valeAlimentacao".
    constexpr const char* kNomes[] = {"dinheiro", "cartaoCredito", "cartaoDebito", "crediario",
                                      "valeAlimentacao", "valeRefeicao", "pix", "outros"};
    return QString::fromLatin1(kNomes[posicao(forma)]);
}

// "EnumFormaPagamento.<name>".
inline QString toString(EnumFormaPagamento forma) { return QStringLiteral("EnumFormaPagamento.") + nome(forma); }

// Meal and food vouchers are card forms; pix is not.
inline constexpr bool isCartao(EnumFormaPagamento forma)
{
    return forma == EnumFormaPagamento::cartaoCredito || forma == EnumFormaPagamento::cartaoDebito ||
           forma == EnumFormaPagamento::valeAlimentacao || forma == EnumFormaPagamento::valeRefeicao;
}

// Only store credit carries a due date.
inline constexpr bool isFlutuante(EnumFormaPagamento forma) { return forma == EnumFormaPagamento::crediario; }

// The first form, in declared order, stored as `stored`; none for an unknown integer.
inline constexpr std::optional<EnumFormaPagamento> getByValue(qint64 stored)
{
    // The comparison is made in 64 bits, without narrowing the stored number first, so 4294967296
    // matches nothing instead of wrapping to 0 and passing for dinheiro.
    for (EnumFormaPagamento f : kTodas)
        if (value(f) == stored) return f;
    return std::nullopt;
}

// Exact match of the display text, case and accents included.
inline std::optional<EnumFormaPagamento> getByDescription(const QString& texto)
{
    // An empty text finds nothing, because each method in kTodas has a non-empty description.
    for (EnumFormaPagamento f : kTodas)
        if (descricao(f) == texto) return f;
    return std::nullopt;
}

}  // namespace FormaPagamento

namespace FormaPagamentoCartaoCredito {

inline constexpr std::array<EnumFormaPagamentoCartaoCredito, 3> kTodas = {
    EnumFormaPagamentoCartaoCredito::aVista, EnumFormaPagamentoCartaoCredito::parcelado,
    EnumFormaPagamentoCartaoCredito::indefinido};

// The implicit values 0, 1 and 2 agree with the order of kTodas here, so value doubles as an
// index, unlike its namesake for the payment methods.
inline constexpr int value(EnumFormaPagamentoCartaoCredito tipo) { return static_cast<int>(tipo); }

inline QString descricao(EnumFormaPagamentoCartaoCredito tipo)
{
    switch (tipo) {
    case EnumFormaPagamentoCartaoCredito::aVista: return QStringLiteral("À vista");
    case EnumFormaPagamentoCartaoCredito::parcelado: return QStringLiteral("Parcelado");
    case EnumFormaPagamentoCartaoCredito::indefinido: return QStringLiteral("Indefinido");
    }
    return {};
}

inline QString toString(EnumFormaPagamentoCartaoCredito tipo)
{
    // Must stay in the enum's declaration order, and the index is valid only for the declared
    // kinds.
    constexpr const char* kNomes[] = {"aVista", "parcelado", "indefinido"};
    return QStringLiteral("EnumFormaPagamentoCartaoCredito.") + QString::fromLatin1(kNomes[value(tipo)]);
}

// No transaction (no count) is undefined; fewer than 2 instalments is a single payment.
inline constexpr EnumFormaPagamentoCartaoCredito fromParcelas(std::optional<qint64> parcelas)
{
    // Has to come before the comparison below, which reads the count.
    if (!parcelas) return EnumFormaPagamentoCartaoCredito::indefinido;
    // 1 gives aVista and 2 gives parcelado; 0 and negative counts also end up as aVista.
    return *parcelas < 2 ? EnumFormaPagamentoCartaoCredito::aVista : EnumFormaPagamentoCartaoCredito::parcelado;
}

}  // namespace FormaPagamentoCartaoCredito

// Card brands of a payment, numbered by the fiscal documents' brand codes.
enum class EnumBandeiraCartao : int {
    // The codes run without a gap from 1 to 27 and then jump to 99 for outros. getByValue relies
    // on this shape, so a new code needs a change there too.
    visa = 1, mastercard = 2, americanExpress = 3, sorocred = 4, dinersClub = 5, elo = 6, hipercard = 7, aura = 8,
    cabal = 9, alelo = 10, banesCard = 11, calCard = 12, credz = 13, discover = 14, goodCard = 15, greenCard = 16,
    hiper = 17, jcB = 18, mais = 19, maxVan = 20, policard = 21, redeCompras = 22, sodexo = 23, valeCard = 24,
    verocheque = 25, vr = 26, ticket = 27, outros = 99,
};

namespace EnumBandeiraCartaoHelper {
inline std::optional<EnumBandeiraCartao> getByValue(std::optional<int> v)
{
    if (!v) return std::nullopt;
    // The range is checked before the cast because a cast alone would accept undeclared numbers:
    // 0, 28 and 98 all give an empty optional. A brand numbered 28 would have to widen this test,
    // besides joining the enum, kTodas and descricao.
    if ((*v >= 1 && *v <= 27) || *v == 99) return static_cast<EnumBandeiraCartao>(*v);
    return std::nullopt;
}
}  // namespace EnumBandeiraCartaoHelper

namespace BandeiraCartao {
// Listed in code order with outros last. For the first 27 entries the code is the index plus one,
// as with alelo at index 9 and code 10, but outros sits at index 27 with code 99, so use value to
// get a code.
inline constexpr EnumBandeiraCartao kTodas[] = {
    EnumBandeiraCartao::visa,        EnumBandeiraCartao::mastercard, EnumBandeiraCartao::americanExpress,
    EnumBandeiraCartao::sorocred,    EnumBandeiraCartao::dinersClub, EnumBandeiraCartao::elo,
    EnumBandeiraCartao::hipercard,   EnumBandeiraCartao::aura,       EnumBandeiraCartao::cabal,
    EnumBandeiraCartao::alelo,       EnumBandeiraCartao::banesCard,  EnumBandeiraCartao::calCard,
    EnumBandeiraCartao::credz,       EnumBandeiraCartao::discover,   EnumBandeiraCartao::goodCard,
    EnumBandeiraCartao::greenCard,   EnumBandeiraCartao::hiper,      EnumBandeiraCartao::jcB,
    EnumBandeiraCartao::mais,        EnumBandeiraCartao::maxVan,     EnumBandeiraCartao::policard,
    EnumBandeiraCartao::redeCompras, EnumBandeiraCartao::sodexo,     EnumBandeiraCartao::valeCard,
    EnumBandeiraCartao::verocheque,  EnumBandeiraCartao::vr,         EnumBandeiraCartao::ticket,
    EnumBandeiraCartao::outros,
};

inline constexpr int value(EnumBandeiraCartao b) { return static_cast<int>(b); }

inline QString descricao(EnumBandeiraCartao b)
{
    // The text cannot be built from the enumerator's name: dinersClub reads "Diners Club" with a
    // space, while goodCard reads "GoodCard" without one.
    switch (b) {
    case EnumBandeiraCartao::visa: return QStringLiteral("Visa");
    case EnumBandeiraCartao::mastercard: return QStringLiteral("Mastercard");
    case EnumBandeiraCartao::americanExpress: return QStringLiteral("American Express");
    case EnumBandeiraCartao::sorocred: return QStringLiteral("Sorocred");
    case EnumBandeiraCartao::dinersClub: return QStringLiteral("Diners Club");
    case EnumBandeiraCartao::elo: return QStringLiteral("Elo");
    case EnumBandeiraCartao::hipercard: return QStringLiteral("Hipercard");
    case EnumBandeiraCartao::aura: return QStringLiteral("Aura");
    case EnumBandeiraCartao::cabal: return QStringLiteral("Cabal");
    case EnumBandeiraCartao::alelo: return QStringLiteral("Alelo");
    case EnumBandeiraCartao::banesCard: return QStringLiteral("Banes Card");
    case EnumBandeiraCartao::calCard: return QStringLiteral("CalCard");
    case EnumBandeiraCartao::credz: return QStringLiteral("Credz");
    case EnumBandeiraCartao::discover: return QStringLiteral("Discover");
    case EnumBandeiraCartao::goodCard: return QStringLiteral("GoodCard");
    case EnumBandeiraCartao::greenCard: return QStringLiteral("GreenCard");
    case EnumBandeiraCartao::hiper: return QStringLiteral("Hiper");
    case EnumBandeiraCartao::jcB: return QStringLiteral("JcB");
    case EnumBandeiraCartao::mais: return QStringLiteral("Mais");
    case EnumBandeiraCartao::maxVan: return QStringLiteral("MaxVan");
    case EnumBandeiraCartao::policard: return QStringLiteral("Policard");
    case EnumBandeiraCartao::redeCompras: return QStringLiteral("RedeCompras");
    case EnumBandeiraCartao::sodexo: return QStringLiteral("Sodexo");
    case EnumBandeiraCartao::valeCard: return QStringLiteral("ValeCard");
    case EnumBandeiraCartao::verocheque: return QStringLiteral("Verocheque");
    case EnumBandeiraCartao::vr: return QStringLiteral("VR");
    case EnumBandeiraCartao::ticket: return QStringLiteral("Ticket");
    case EnumBandeiraCartao::outros: return QStringLiteral("Outros");
    }
    // A brand obtained through getByValue does not get here; only an unchecked cast can.
    return {};
}
}  // namespace BandeiraCartao
