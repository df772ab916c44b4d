/*
 * Builds an Api per call, so a request carries only the bearer token passed for it and the
 * timeoutMs of that moment.
 */
#include "shared/api/conta_digital_api.h"

#include "shared/api/service_urls.h"

Api ContaDigitalApi::api(const QString& bearer) const
{
    Api api;
    api.baseUrl = ServiceUrls::contaDigitalUrl();
    // Exactly one slash is added when missing: "base" and "base/" both become "base/api".
    if (!api.baseUrl.endsWith(QLatin1Char('/'))) api.baseUrl += QLatin1Char('/');
    api.baseUrl += QStringLiteral("api");
    api.bearerToken = bearer;
    api.timeout = timeoutMs;
    return api;
}

nlohmann::ordered_json ContaDigitalApi::post(const nlohmann::ordered_json& body) const
{
    return api(QString()).post(QStringLiteral("/aplicativo/registrar"), body);
}

nlohmann::ordered_json ContaDigitalApi::get(const QString& accessToken) const
{
    return api(accessToken).get(QStringLiteral("/usuario/saldo"));
}
