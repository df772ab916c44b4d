#pragma once

#include "shared/api/api.h"

// Postal-code lookup; an unknown code answers NoContentException.
class ConsultaCepApi {
public:
    nlohmann::ordered_json get(const QString& cep) const;
};
