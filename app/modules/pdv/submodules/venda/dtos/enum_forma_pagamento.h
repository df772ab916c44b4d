#pragma once

// The payment methods of a sale. The codes stored in the tables are the sale model's; code here
// compares the values.
enum class EnumFormaPagamento { dinheiro, cartaoCredito, cartaoDebito, crediario, valeAlimentacao, valeRefeicao, pix, outros };

// Card brands of a payment, numbered by the fiscal documents' brand codes.
enum class EnumBandeiraCartao : int {
    visa = 1, mastercard = 2, americanExpress = 3, sorocred = 4, dinersClub = 5, elo = 6, hipercard = 7, aura = 8,
    cabal = 9, alelo = 10, banesCard = 11, calCard = 12, credz = 13, discover = 14, goodCard = 15, greenCard = 16,
    hiper = 17, jcB = 18, mais = 19, maxVan = 20, policard = 21, redeCompras = 22, sodexo = 23, valeCard = 24,
    verocheque = 25, vr = 26, ticket = 27, outros = 99,
};
