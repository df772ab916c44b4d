/*
 * Client of the centralised base, in the cloud or on the local network. Each call builds a fresh
 * Api from the current environment, key and bearer token and sends through signingInOnce. When the
 * server refuses the token, gerarToken signs in with the company data, stores a new token and the
 * call is repeated once. The token is shared by all instances.
 */
#include "shared/api/base_centralizada_api.h"

#include "shared/api/api_context.h"
#include "shared/api/api_exception.h"
#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"
#include "shared/api/token_slot.h"
#include "utilvano/utils/encrypt.h"

using Json = nlohmann::ordered_json;

namespace {
TokenSlot bearer;
}  // namespace

void BaseCentralizadaApi::setBearerToken(const QString& token) { bearer.set(token); }

QString BaseCentralizadaApi::bearerToken() { return bearer.get(); }

QString BaseCentralizadaApi::urlRedeLocal() { return urlRedeLocal(ApiContext::get()->baseCentralizada().ipServidorLocal); }

QString BaseCentralizadaApi::urlRedeLocal(const std::optional<QString>& ip)
{
    // An absent or blank address means the server runs on this machine.
    const QString host = ip && !ip->trimmed().isEmpty() ? ip->trimmed() : QStringLiteral("localhost");
    return QStringLiteral("http://%1:%2/api/").arg(host, QLatin1String(kPortaServidorLocal));
}

QString BaseCentralizadaApi::baseUrlNuvem()
{
    QString base = ServiceUrls::baseCentralizadaApiUrl();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("v1");
}

Api BaseCentralizadaApi::api() const
{
    // Chosen again for every request, so a change of environment applies to the next one.
    Api api;
    // A target set on this object wins over the global state.
    const BaseCentralizadaApiInfo info = alvo_ ? *alvo_ : ApiContext::get()->baseCentralizada();
    api.baseUrl = info.ambienteNuvem ? ServiceUrls::baseCentralizadaApiUrl() : urlRedeLocal(info.ipServidorLocal);
    api.version = 1;
    api.token = ApiSettings::baseCentralizadaApiKey();
    api.tokenKey = QStringLiteral("Chave");
    // A synchronisation round makes one call per queued row: one kept connection, one handshake.
    api.reuseConnection = true;
    // An empty token must leave bearerToken unset, since Api sends the header even for an empty
    // text.
    if (QString bearer = bearerToken(); !bearer.isEmpty()) api.bearerToken = bearer;
    return api;
}

// Runs send at most twice, so it must be repeatable; it is called as an lvalue and not forwarded
// for that reason. A second refusal, or a failed sign-in, goes to the caller.
template <typename Send>
Json BaseCentralizadaApi::signingInOnce(Send&& send) const
{
    try {
        return send(api());
    } catch (const UnauthorizedException&) {
        gerarToken();
        // api() is called again because the first client still holds the old token.
        return send(api());
    }
}

QString BaseCentralizadaApi::gerarToken(const std::optional<QString>& idDispositivo) const
{
    auto context = ApiContext::get();
    const auto empresa = context->dadosEmpresa();
    if (!empresa) throw AppException(QStringLiteral("Dados empresa não cadastrado"));
    const QString dispositivo = idDispositivo ? *idDispositivo : context->baseCentralizada().idDispositivo;
    const Json body{{"cpfCnpj", empresa->cpfCnpj.toStdString()},
                    {"senha", Encrypt::encrypt(empresa->cpfCnpj).toStdString()},
                    {"dispositivo", dispositivo.toStdString()}};
    // Posts directly and not through signingInOnce, which would call back here on a refusal and
    // recurse.
    const Json answer = api().post(QStringLiteral("usuarios/autenticar"), body);
    // For an answer that is no object, end() makes the check below fail like a missing member.
    const auto it = answer.is_object() ? answer.find("accessToken") : answer.end();
    if (it == answer.end() || !it->is_string()) throw AppException(QStringLiteral("Token inválido"));
    const QString token = QString::fromStdString(it->get<std::string>());
    setBearerToken(token);
    return token;
}

QString BaseCentralizadaApi::getApiVersion() const
{
    const Json answer = signingInOnce([](const Api& a) { return a.get(QStringLiteral("version")); });
    if (answer.is_object()) {
        auto it = answer.find("version");
        if (it != answer.end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
    }
    // Used when the answer has no textual version; request failures still throw.
    return QStringLiteral("1.0.0");
}

Json BaseCentralizadaApi::get(const QString& path) const
{
    return signingInOnce([&](const Api& a) { return a.get(path); });
}

Json BaseCentralizadaApi::getAll(const QString& path) const
{
    return signingInOnce([&](const Api& a) { return a.getAll(path); });
}

Json BaseCentralizadaApi::post(const QString& path, const Json& data) const
{
    return signingInOnce([&](const Api& a) { return a.post(path, data); });
}

Json BaseCentralizadaApi::postAll(const QString& path, const Json& list) const
{
    return signingInOnce([&](const Api& a) { return a.postAll(path, list); });
}

Json BaseCentralizadaApi::put(const QString& path, const Json& data) const
{
    return signingInOnce([&](const Api& a) { return a.put(path, data); });
}

// The answer keeps its "data" envelope, unlike that of put.
Json BaseCentralizadaApi::patch(const QString& path, const Json& jsonPatch) const
{
    return signingInOnce([&](const Api& a) { return a.patch(path, jsonPatch); });
}

// An empty answer comes back as an empty object, so a deletion without content is no error.
Json BaseCentralizadaApi::deleteRequest(const QString& path) const
{
    return signingInOnce([&](const Api& a) { return a.deleteRequest(path); });
}
