/*
 * Looks up a postal code by a GET whose path is its digits alone.
 */
#include "shared/api/consulta_cep_api.h"

#include <QRegularExpression>

#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"

nlohmann::ordered_json ConsultaCepApi::get(const QString& cep) const
{
    Api api;
    api.baseUrl = ServiceUrls::consultaCepApiUrl();
    api.token = ApiSettings::consultaCepApiKey();
    api.tokenKey = QStringLiteral("Chave");
    QString digits = cep;
    // Punctuation and spaces go: "01310-100" becomes "01310100".
    digits.remove(QRegularExpression(QStringLiteral("\\D")));
    return api.get(digits);
}
