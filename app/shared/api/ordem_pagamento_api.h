#pragma once

#include "shared/api/api.h"

// Client of the payment-order service. Signs in with the company's data; the token lives in
// memory for the process. A refused token (401) leads to one new sign-in and one repeat.
class OrdemPagamentoApi {
public:
    static constexpr int kTimeoutMs = 15000;

    explicit OrdemPagamentoApi(int timeoutMs = kTimeoutMs) : timeoutMs_(timeoutMs) {}

    // Signs in at "empresa/authenticate"; returns the whole answer.
    nlohmann::ordered_json autenticar() const;
    nlohmann::ordered_json get(const QString& path) const;
    nlohmann::ordered_json post(const QString& path, const nlohmann::ordered_json& body) const;
    nlohmann::ordered_json deleteRequest(const QString& path) const;

    static QString token();
    static void setToken(const QString& token);

private:
    Api api() const;
    template <typename Send>
    nlohmann::ordered_json signingInOnce(Send&& send) const;

    int timeoutMs_;
};
