#pragma once

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// A payment of the sale being made, as far as the terminal mapping reads it; the sale model
// adds the other fields.
class VendaFormaPagamentoStore {
public:
    VendaFormaPagamentoStore() = default;
    VendaFormaPagamentoStore(const VendaFormaPagamentoStore&) = delete;
    VendaFormaPagamentoStore& operator=(const VendaFormaPagamentoStore&) = delete;

    BaseStoreFields base;
    Observable<EnumFormaPagamento> formaPagamento{EnumFormaPagamento::dinheiro};
    Observable<double> valor{0.0};
};
