#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"

// Sales at "vendas" of the centralised base.
class VendaSincService final : public BaseSincService<VendaDto, VendaContract> {
public:
    VendaSincService() : BaseSincService(QStringLiteral("vendas"), QStringLiteral("venda")) {}
};
