#pragma once

#include <vector>

#include "modules/administrativo/catalogo_online/dtos/catalogo_enums.h"

// Every payment method the online catalogue can offer, gathered from the catalogue's own
// settings, the PIX settings and the digital account.
struct ConfiguracaoCatalogoFormasPagamentoDto {
    bool catalogoOnlineHabilitado = false;
    std::vector<EnumCatalogoFormaPagamento> formasPagamentoCatalogo;
    std::vector<EnumCatalogoFormaPagamento> formasPagamentoPix;
    std::vector<EnumCatalogoFormaPagamento> formasPagamentoContaDigital;

    bool nenhumaFormaPagamentoHabilitada() const
    {
        return formasPagamentoCatalogo.empty() && formasPagamentoPix.empty() && formasPagamentoContaDigital.empty();
    }
};
