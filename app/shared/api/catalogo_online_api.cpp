/*
 * Builds a fresh Api for every request, so the address and key are asked for again each time and
 * no setting carries over between calls.
 */
#include "shared/api/catalogo_online_api.h"

#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"

using Json = nlohmann::ordered_json;

Api CatalogoOnlineApi::api() const
{
    Api api;
    api.baseUrl = ServiceUrls::catalogoOnlineApiUrl();
    api.version = 1;
    api.token = ApiSettings::catalogoOnlineApiKey();
    // The key goes in token, paired with the name in tokenKey, and bearerToken stays unset.
    api.tokenKey = QStringLiteral("key");
    api.timeout = kTimeoutMs;
    return api;
}

Json CatalogoOnlineApi::get(const QString& path) const { return api().get(path); }

Json CatalogoOnlineApi::getAll(const QString& path) const { return api().getAll(path); }

Json CatalogoOnlineApi::post(const Json& body) const { return api().post(QStringLiteral("/domains"), body); }

Json CatalogoOnlineApi::deleteRequest(const QString& path, const Json& data, const std::optional<HttpHeaders>& headers) const
{
    // Only the headers are set here; the other options keep their defaults.
    ApiOptions options;
    options.headers = headers;
    return api().deleteRequest(path, data, options);
}
