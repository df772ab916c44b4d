#pragma once

#include <optional>

#include "modules/administrativo/balanca_checkout_config/services/balanca_checkout_config_service.h"
#include "modules/administrativo/config_balanca_etiquetadora/dtos/config_balanca_etiquetadora_dto.h"

// The two scales the sale screen reads. The checkout scale's settings are the scales module's
// own record and service. The label scale's settings module does not exist yet: nothing is
// bound for it and the sale screen refuses labels as with no settings row.

class IConfigBalancaEtiquetadoraService {
public:
    virtual ~IConfigBalancaEtiquetadoraService() = default;
    virtual std::optional<ConfigBalancaEtiquetadoraDto> getFirst() = 0;
};

