/*
 * Forwards the local reads and repair to the repository and sends the verification e-mail over
 * HTTP. The first send fetches a token, which the object keeps for later sends. A status other
 * than 200 becomes an AppException, while a good answer without a usable code becomes an empty
 * optional.
 */
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_service.h"

#include <QUrl>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "shared/api/api_settings.h"
#include "shared/api/http_client.h"
#include "shared/api/service_urls.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/utils/json_reader.h"

namespace {

// Invalid JSON becomes a null value, so callers need only their is_object test and no separate
// parse error path.
nlohmann::ordered_json parse(const QByteArray& body)
{
    auto j = JsonReader::parse(body);
    return j.is_discarded() ? nlohmann::ordered_json() : j;
}

}  // namespace

ErroInicializacaoAppService::ErroInicializacaoAppService(std::shared_ptr<ErroInicializacaoAppRepositoryLocal> repository)
    : repository_(std::move(repository))
{
}

void ErroInicializacaoAppService::generateToken()
{
    HttpRequest r;
    r.method = "POST";
    r.url = ServiceUrls::quelvoApiUrl() + QStringLiteral("v1/token/generate");
    r.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    r.body = QByteArray::fromStdString(nlohmann::ordered_json{{"secret", ApiSettings::quelvoApiSecret().toStdString()}}.dump());
    const HttpResponse answer = HttpClient::send(r);
    if (answer.status != 200) throw AppException(QStringLiteral("Não foi possível completar a requisição."));
    const auto j = parse(answer.body);
    // The order of the tests matters: a const JSON object may be indexed only by a key it
    // contains.
    if (!j.is_object() || !j.contains("token") || !j["token"].is_string()) throw AppException(QStringLiteral("Token inválido"));
    token_ = QString::fromStdString(j["token"].get<std::string>());
}

std::optional<QString> ErroInicializacaoAppService::enviarEmail(const QString& cpfCnpj, const QString& assunto)
{
    if (!token_) generateToken();
    QUrl url(ServiceUrls::quelvoApiUrl() + QStringLiteral("v1/email/confirmar_email"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("cnpj"), cpfCnpj);
    query.addQueryItem(QStringLiteral("assunto"), assunto);
    query.addQueryItem(QStringLiteral("appName"), QStringLiteral("Tarmelo"));
    url.setQuery(query);
    HttpRequest r;
    r.method = "POST";
    // toEncoded yields percent-encoded ASCII, so reading it as Latin-1 loses nothing.
    r.url = QString::fromLatin1(url.toEncoded());
    r.headers = {{QStringLiteral("token"), *token_}};
    const HttpResponse answer = HttpClient::send(r);
    if (answer.status != 200) throw AppException(QStringLiteral("Erro ao enviar e-mail"));
    const auto j = parse(answer.body);
    // The code must be a JSON string: {"data":{"code":"1234"}} gives 1234, while a numeric 1234
    // gives nullopt although the request succeeded.
    if (j.is_object() && j.contains("data") && j["data"].is_object() && j["data"].contains("code") && j["data"]["code"].is_string())
        return QString::fromStdString(j["data"]["code"].get<std::string>());
    return std::nullopt;
}
