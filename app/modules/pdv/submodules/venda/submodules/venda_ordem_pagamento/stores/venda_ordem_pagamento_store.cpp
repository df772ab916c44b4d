/*
 * Renders an order's status and the four flags derived from it as text; exactly one flag reads
 * true for a known status, because each compares the same value with a different one.
 */
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"

namespace {
const char* boolTextOrdem(bool b) { return b ? "true" : "false"; }
}  // namespace

std::string VendaOrdemPagamentoStore::toString() const
{
    std::string s = "status: EnumStatusOrdemPagamento.";
    s += EnumStatusOrdemPagamentoHelper::nome(status());
    s += ",\ncancelada: ";
    s += boolTextOrdem(cancelada());
    s += ",\npendente: ";
    s += boolTextOrdem(pendente());
    s += ",\nfinalizada: ";
    s += boolTextOrdem(finalizada());
    s += ",\nimportada: ";
    s += boolTextOrdem(importada());
    s += "\n    ";
    return s;
}
