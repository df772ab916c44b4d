#pragma once

#include <vector>

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"

// The delivery fees of the local table.
namespace TaxaDeliveryRepositoryLocal {
// Every fee not deleted, in stored order. Blocking: run it off the UI thread.
std::vector<TaxaDeliveryDto> getAll();
}  // namespace TaxaDeliveryRepositoryLocal
