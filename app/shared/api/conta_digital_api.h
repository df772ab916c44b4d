#pragma once

#include "shared/api/api.h"

// Digital-account service: registering this application, and the balance of an account.
class ContaDigitalApi {
public:
    // Sent with an empty bearer token: the header is "Authorization: Bearer ".
    nlohmann::ordered_json post(const nlohmann::ordered_json& body) const;
    nlohmann::ordered_json get(const QString& accessToken) const;

    // The REST client's default; tests shorten it.
    int timeoutMs = Api::kDefaultTimeoutMs;

private:
    Api api(const QString& bearer) const;
};
