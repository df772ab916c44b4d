#pragma once

namespace posquin {

enum class EnumFormaPagamentoPos { cartaoCredito, cartaoDebito, valeAlimentacao, valeRefeicao, pix };

// The numbers are the card brand codes of the fiscal documents; the sale's brand enumeration
// uses the same ones, which is how the two are matched.
enum class EnumBandeiraCartaoPos : int {
    visa = 1, mastercard = 2, americanExpress = 3, sorocred = 4, dinersClub = 5, elo = 6, hipercard = 7, aura = 8,
    cabal = 9, alelo = 10, banesCard = 11, calCard = 12, credz = 13, discover = 14, goodCard = 15, greenCard = 16,
    hiper = 17, jcB = 18, mais = 19, maxVan = 20, policard = 21, redeCompras = 22, sodexo = 23, valeCard = 24,
    verocheque = 25, vr = 26, ticket = 27, outros = 99,
};

enum class EnumModeloPOS { cielo, stone, pagSeguro, vero, getnet, rede, fiserv, sipag, naoIntegrado };

enum class EnumTipoParcelamentoPos { aVista, parceladoLojista, parceladoEmissor };

}  // namespace posquin
