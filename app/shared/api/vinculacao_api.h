#pragma once

#include "shared/api/api.h"

// Links a companion app (kitchen display, price check, automatic weighing) to this company.
class VinculacaoApi {
public:
    // Tests shorten the 180 s the service is given.
    explicit VinculacaoApi(int timeoutMs = Api::kDefaultTimeoutMs) : timeoutMs_(timeoutMs) {}
    nlohmann::ordered_json post(const nlohmann::ordered_json& body) const;

private:
    int timeoutMs_;
};
