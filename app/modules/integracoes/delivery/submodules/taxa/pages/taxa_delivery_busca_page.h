#pragma once

#include <memory>

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "shared/components/list/default_list.h"

class TaxaDeliveryBuscaController;

// "Taxas de entrega": management (a tap opens the fee) or selection (a tap returns it). The add
// button is offered to administrators only.
class TaxaDeliveryBuscaPage : public DefaultList<TaxaDeliveryDto> {
public:
    TaxaDeliveryBuscaPage(std::shared_ptr<TaxaDeliveryBuscaController> controller, bool selecao, bool podeAdicionar);
    // The name, and the value as money at the end.
    static ListTile tile(const TaxaDeliveryDto& t);
};
