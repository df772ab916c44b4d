#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json.hpp>

#include "shared/api/http_client.h"

// Named arguments of one request.
struct ApiOptions {
    std::optional<HttpHeaders> headers;         // replace the device-information headers entirely
    nlohmann::ordered_json queryParameters;     // an object; null or empty for none
    std::optional<int> timeout;                 // ms; the client's time-out otherwise
    bool withAuthentication = true;
};

// The generic REST client of the maker's services: one value per request, blocking (never on
// the UI thread). Answers are JSON; a "data" member is unwrapped; failures become the classes
// of api_exception.h through `throwable`.
class Api {
public:
    static constexpr int kDefaultTimeoutMs = 180000;

    QString baseUrl;
    int version = 0;                         // 0: no version segment
    std::optional<QString> token;            // sent in header `tokenKey`
    std::optional<QString> tokenKey;         // "Chave", "key" or "token"
    std::optional<QString> bearerToken;      // "Authorization: Bearer ..."; an empty text still sends the header
    int timeout = kDefaultTimeoutMs;         // the client's time-out, ms
    bool reuseConnection = false;            // keep the connection for the next call to the same peer

    nlohmann::ordered_json get(const QString& path, const ApiOptions& options = {}) const;
    nlohmann::ordered_json getAll(const QString& path, std::optional<int> timeoutMs = std::nullopt) const;
    // Query parameters of a post travel in the body as member "queryParameters", never in the URL.
    nlohmann::ordered_json post(const QString& path, const nlohmann::ordered_json& data = nullptr,
                                const ApiOptions& options = {}) const;
    nlohmann::ordered_json postAll(const QString& path, const nlohmann::ordered_json& data) const;
    nlohmann::ordered_json put(const QString& path, const nlohmann::ordered_json& data) const;
    nlohmann::ordered_json patch(const QString& path, const nlohmann::ordered_json& data) const;
    nlohmann::ordered_json deleteRequest(const QString& path, const nlohmann::ordered_json& data = nullptr,
                                         const ApiOptions& options = {}) const;
    // A multipart/form-data post; the answer is read as by `post`.
    nlohmann::ordered_json postForm(const QString& path, const QList<HttpFormPart>& form,
                                    const ApiOptions& options = {}) const;

    // Turns a failure of the HTTP client into the error a caller sees.
    [[noreturn]] static void throwable(const HttpFailure& failure);

    // Base address + "/" + "v<version>/" when the version is above 0.
    QString requestBase() const;
    // The address of `path`: doubled slashes collapsed, "." and ".." resolved, `query` appended.
    QString requestUrl(const QString& path, const nlohmann::ordered_json& query = nullptr) const;

private:
    HttpResponse send(const QByteArray& method, const QString& url, const nlohmann::ordered_json* body,
                      const ApiOptions& options, const QList<HttpFormPart>& form = {}) const;
};
