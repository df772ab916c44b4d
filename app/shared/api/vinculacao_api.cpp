/*
 * Posts the given body to "vinculacao-aplicativo" with the key from ApiSettings under "Chave", on
 * an Api built for each call.
 */
#include "shared/api/vinculacao_api.h"

#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"

nlohmann::ordered_json VinculacaoApi::post(const nlohmann::ordered_json& body) const
{
    Api api;
    api.baseUrl = ServiceUrls::vinculacaoApiUrl();
    api.version = 1;
    api.token = ApiSettings::vinculacaoApiKey();
    api.tokenKey = QStringLiteral("Chave");
    api.timeout = timeoutMs_;
    return api.post(QStringLiteral("vinculacao-aplicativo"), body);
}
