/*
 * Sends a GET to the product service with the token from ApiSettings, on an Api built for each
 * call.
 */
#include "shared/api/produto_api.h"

#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"

nlohmann::ordered_json ProdutoApi::get(const QString& path) const
{
    Api api;
    api.baseUrl = ServiceUrls::produtoApiUrl();
    api.version = 1;
    api.token = ApiSettings::produtoApiToken();
    api.tokenKey = QStringLiteral("token");
    api.timeout = timeoutMs_;
    return api.get(path);
}
