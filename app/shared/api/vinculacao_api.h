#pragma once

#include "shared/api/api.h"

// Links a companion app (kitchen display, price check, automatic weighing) to this company.
class VinculacaoApi {
public:
    nlohmann::ordered_json post(const nlohmann::ordered_json& body) const;
};
