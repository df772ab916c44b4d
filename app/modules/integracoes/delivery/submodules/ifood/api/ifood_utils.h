#pragma once

#include "modules/integracoes/delivery/submodules/ifood/dtos/enum_payment_method_ifood.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"

namespace IFoodUtils {
// The system's form of payment for a marketplace payment method.
EnumFormaPagamento converteFormaPagamentoIFood(EnumPaymentMethodIFood method);
}  // namespace IFoodUtils
