#pragma once

#include <optional>

#include "shared/api/api.h"
#include "shared/api/api_context.h"

// Client of the centralised base (the maker's cloud or a server on the local network) that
// keeps a company's shared database. Signs in with the company's CPF/CNPJ and this device; the
// bearer token lives for the process. A refused token (401) leads to one new sign-in and one
// repeat of the request.
class BaseCentralizadaApi {
public:
    static constexpr const char* kPortaServidorLocal = "5185";

    // Each request goes where the state says at that moment; with `alvo`, always to that server
    // (a request started for the server being left must not reach the new one).
    BaseCentralizadaApi() = default;
    explicit BaseCentralizadaApi(BaseCentralizadaApiInfo alvo) : alvo_(std::move(alvo)) {}

    nlohmann::ordered_json get(const QString& path) const;
    nlohmann::ordered_json getAll(const QString& path) const;
    nlohmann::ordered_json post(const QString& path, const nlohmann::ordered_json& data = nullptr) const;
    nlohmann::ordered_json postAll(const QString& path, const nlohmann::ordered_json& list) const;
    nlohmann::ordered_json put(const QString& path, const nlohmann::ordered_json& data = nullptr) const;
    nlohmann::ordered_json patch(const QString& path, const nlohmann::ordered_json& jsonPatch) const;
    nlohmann::ordered_json deleteRequest(const QString& path) const;

    // Signs in and keeps the new bearer token; `idDispositivo` defaults to this device's id.
    QString gerarToken(const std::optional<QString>& idDispositivo = std::nullopt) const;
    static void setBearerToken(const QString& token);
    static QString bearerToken();
    // The server's version, "1.0.0" when it gives none.
    QString getApiVersion() const;

    static QString urlRedeLocal();
    static QString urlRedeLocal(const std::optional<QString>& ip);
    static QString baseUrlNuvem();

private:
    std::optional<BaseCentralizadaApiInfo> alvo_;
    Api api() const;
    template <typename Send>
    nlohmann::ordered_json signingInOnce(Send&& send) const;
};
