#include "shared/api/quelvo_api.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "shared/api/api_context.h"
#include "shared/api/api_exception.h"
#include "shared/api/api_log.h"
#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"
#include "shared/api/token_slot.h"
#include "utilvano/utils/encrypt.h"

using Json = nlohmann::ordered_json;

namespace {

TokenSlot account;

void setToken(const QString& token) { account.set(token); }

// While the account service cannot be reached, a new token is not asked for again at once: the
// wait doubles from 15 s up to 10 min, the calls in between fail at once with the same error, and
// the outage is logged once, when it starts.
struct EsperaConta {
    std::mutex mutex;
    std::chrono::steady_clock::time_point ate{};
    int falhas = 0;
    std::optional<ApiException> ultima;
    QString servico;  // the wait holds for the address it was measured on
};
EsperaConta& esperaConta()
{
    static EsperaConta e;
    return e;
}
bool semRede(const ApiException& e)
{
    const std::optional<int>& c = e.statusCode();
    return c && (*c == 7 || ApiException::networkUnreachableErrorCodes.contains(*c));
}

Json withDefaultQuery(const Json& given)
{
    Json query = given.is_object() ? given : Json::object();
    if (!query.contains("appName")) query["appName"] = "Tarmelo";
    return query;
}

// Runs one request, signing in again once when the service refuses the token.
template <typename Send, typename SignIn>
Json withNewTokenOnRefusal(bool authenticated, const QString& what, Send&& send, SignIn&& signIn)
{
    try {
        try {
            return send();
        } catch (const ApiNoPermissionAccess&) {
            // Once per request: a second refusal is the caller's error.
            if (!authenticated) throw;
            signIn();
            return send();
        }
    } catch (const ApiException& e) {
        // An outage is logged when it starts (the token's own wait keeps it from repeating).
        if (!semRede(e) || esperaConta().falhas <= 1) ApiLog::write(QStringLiteral("Conta %1: %2").arg(what, e.message()));
        throw;
    } catch (const AppException& e) {
        ApiLog::write(QStringLiteral("Conta %1: %2").arg(what, e.message()));
        throw;
    }
}

}  // namespace

QString QuelvoApi::accountToken() { return account.get(); }

void QuelvoApi::resetAccountToken() { setToken(QString()); }

Api QuelvoApi::api(const QString& token) const
{
    Api api;
    api.baseUrl = ServiceUrls::quelvoApiUrl();
    api.version = 1;
    api.token = token;
    api.tokenKey = QStringLiteral("token");
    return api;
}

QString QuelvoApi::ensureToken() const
{
    if (QString token = accountToken(); !token.isEmpty()) return token;
    // The settings record keeps the token encrypted; one that no longer decrypts is replaced.
    if (auto config = ApiContext::get()->tokenApi(); config && *config && !(*config)->isEmpty()) {
        try {
            const QString token = Encrypt::decrypt(**config);
            if (!token.isEmpty()) {
                setToken(token);
                return token;
            }
        } catch (const AppException&) {
        }
    }
    return generateToken();
}

QString QuelvoApi::generateToken() const
{
    EsperaConta& espera = esperaConta();
    {
        std::lock_guard lock(espera.mutex);
        if (espera.servico != ServiceUrls::quelvoApiUrl()) {
            espera.servico = ServiceUrls::quelvoApiUrl();
            espera.falhas = 0;
            espera.ultima.reset();
        }
        if (espera.ultima && std::chrono::steady_clock::now() < espera.ate) throw *espera.ultima;
    }
    ApiOptions options;
    options.withAuthentication = false;
    options.queryParameters = withDefaultQuery(nullptr);
    Json answer;
    try {
        answer = api(QString()).post(QStringLiteral("token/generate"), Json{{"secret", ApiSettings::quelvoApiSecret().toStdString()}},
                                     options);
    } catch (const ApiException& e) {
        if (semRede(e)) {
            std::lock_guard lock(espera.mutex);
            espera.falhas = std::min(espera.falhas + 1, 16);
            const auto passo = std::chrono::seconds(15) * (1 << std::min(espera.falhas - 1, 6));
            espera.ate = std::chrono::steady_clock::now() + std::min<std::chrono::steady_clock::duration>(passo, std::chrono::minutes(10));
            espera.ultima = e;
        }
        throw;
    }
    {
        std::lock_guard lock(espera.mutex);
        espera.falhas = 0;
        espera.ultima.reset();
    }
    auto context = ApiContext::get();
    if (!context->tokenApi())
        throw AppException(QStringLiteral("Erro ao carregar as informações do aplicativo para gerar o token."));
    const auto it = answer.is_object() ? answer.find("token") : answer.end();
    if (it == answer.end() || !it->is_string() || it->get<std::string>().empty())
        throw AppException(QStringLiteral("Token inválido"));
    const QString token = QString::fromStdString(it->get<std::string>());
    setToken(token);
    context->salvarTokenApi(Encrypt::encrypt(token));
    return token;
}

Json QuelvoApi::post(const QString& path, const Json& data, const ApiOptions& options) const
{
    return withNewTokenOnRefusal(options.withAuthentication, path, [&] {
        ApiOptions o = options;
        o.queryParameters = withDefaultQuery(options.queryParameters);
        const QString token = options.withAuthentication ? ensureToken() : QString();
        return api(token).post(path, data, o);
    }, [this] { generateToken(); });
}

Json QuelvoApi::get(const Json& queryParameters, bool withAuthentication) const
{
    return withNewTokenOnRefusal(withAuthentication, QStringLiteral("version/app"), [&] {
        ApiOptions o;
        o.withAuthentication = withAuthentication;
        o.queryParameters = withDefaultQuery(queryParameters);
        const QString token = withAuthentication ? ensureToken() : QString();
        return api(token).get(QStringLiteral("version/app"), o);
    }, [this] { generateToken(); });
}
