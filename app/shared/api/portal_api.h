#pragma once

#include "shared/api/api.h"

// Client of the partner portal. It sends only its own key (no device headers), waits 10 s and
// answers failures with plain messages that carry no code.
class PortalApi {
public:
    static constexpr int kTimeoutMs = 10000;
    int timeoutMs = kTimeoutMs;

    nlohmann::ordered_json get(const QString& path, const nlohmann::ordered_json& queryParameters = nullptr) const;
    // Tells the portal the company's server environment.
    nlohmann::ordered_json put(const nlohmann::ordered_json& body) const;

    nlohmann::ordered_json request(const QByteArray& method, const QString& path,
                                   const nlohmann::ordered_json& data = nullptr,
                                   const nlohmann::ordered_json& queryParameters = nullptr) const;
};
