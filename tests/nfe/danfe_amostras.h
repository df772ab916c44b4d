#pragma once

#include "fiskaro/src/nfe/nfe.h"

// The sample notes as the DANFE sees them: built, signed, written and parsed back, as the
// issuing service parses a stored note.
namespace danfe_amostras {

// The sample NFC-e (three items, cash with change and a Visa credit card, a buyer by CPF).
fiskaro::NFe nfce(bool contingencia = false);
// An NFC-e of `itens` items paid in cash.
fiskaro::NFe nfceDeItens(int itens);
// The sample NF-e; its items repeated up to `itens` (codes 1..itens).
fiskaro::NFe nfe(int itens = 3);

}  // namespace danfe_amostras
