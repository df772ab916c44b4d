#pragma once

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"

// The fees' way to the centralised base ("taxasdelivery"); the synchronisation binds it. The
// record sent comes back as the base stored it.
class ITaxaDeliverySincService {
public:
    virtual ~ITaxaDeliverySincService() = default;
    virtual TaxaDeliveryDto post(const TaxaDeliveryDto& taxa) = 0;
    virtual TaxaDeliveryDto put(const TaxaDeliveryDto& taxa) = 0;
};
