#pragma once

#include <optional>

#include "modules/administrativo/balanca_checkout_config/services/balanca_checkout_config_service.h"
#include "modules/administrativo/config_balanca_etiquetadora/services/i_config_balanca_etiquetadora_service.h"

// The two scales the sale screen reads: the checkout scale's settings row and the label scale's
// (its `getFirst`), each its own module's service.
