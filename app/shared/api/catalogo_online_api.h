#pragma once

#include "shared/api/api.h"

// Client of the online-catalogue service (subdomains, new orders); every request waits 15 s.
class CatalogoOnlineApi {
public:
    static constexpr int kTimeoutMs = 15000;

    nlohmann::ordered_json get(const QString& path) const;
    nlohmann::ordered_json getAll(const QString& path) const;
    // Registers the catalogue's subdomain ("/domains").
    nlohmann::ordered_json post(const nlohmann::ordered_json& body) const;
    // `headers` replace the device headers (an order deletion sends "contaDigitalToken" instead).
    nlohmann::ordered_json deleteRequest(const QString& path, const nlohmann::ordered_json& data = nullptr,
                                         const std::optional<HttpHeaders>& headers = std::nullopt) const;

private:
    Api api() const;
};
