/*
 * Builds a new Api for each request from the service address, the timeout and one token slot
 * shared by the whole process, so a sign-in made through one object also serves the others. The
 * request methods pass their call to signingInOnce, which runs autenticar after a refusal and then
 * sends again.
 */
#include "shared/api/ordem_pagamento_api.h"

#include "shared/api/api_context.h"
#include "shared/api/api_exception.h"
#include "shared/api/service_urls.h"
#include "shared/api/token_slot.h"

using Json = nlohmann::ordered_json;

namespace {
TokenSlot signedIn;
}  // namespace

QString OrdemPagamentoApi::token() { return signedIn.get(); }

void OrdemPagamentoApi::setToken(const QString& token) { signedIn.set(token); }

Api OrdemPagamentoApi::api() const
{
    Api api;
    api.baseUrl = ServiceUrls::ordemPagamentoUrl();
    api.version = 0;
    api.timeout = timeoutMs_;
    if (QString t = token(); !t.isEmpty()) api.bearerToken = t;
    return api;
}

Json OrdemPagamentoApi::autenticar() const
{
    auto context = ApiContext::get();
    const auto empresa = context->dadosEmpresa();
    if (!empresa) throw AppException(QStringLiteral("Dados empresa não cadastrado"));
    // A missing customer number is sent as JSON null, so the key is present either way.
    const auto idCliente = context->idCliente();
    const Json body{{"nome", empresa->nome.toStdString()},
                    {"cpfCnpj", empresa->cpfCnpj.toStdString()},
                    {"idCliente", idCliente ? Json(*idCliente) : Json(nullptr)}};
    // Uses api() directly. Going through post() would make a refused sign-in start another
    // sign-in, without end.
    const Json answer = api().post(QStringLiteral("empresa/authenticate"), body);
    // If the answer is not an object or its token is not a string, this throws before setToken and
    // the previous token stays.
    const auto it = answer.is_object() ? answer.find("token") : answer.end();
    if (it == answer.end() || !it->is_string()) throw AppException(QStringLiteral("Token inválido"));
    setToken(QString::fromStdString(it->get<std::string>()));
    return answer;
}

template <typename Send>
Json OrdemPagamentoApi::signingInOnce(Send&& send) const
{
    try {
        return send(api());
    } catch (const UnauthorizedException&) {
        autenticar();
        // api() is called again because the first Api still holds the refused token. A second
        // refusal goes to the caller.
        return send(api());
    }
}

Json OrdemPagamentoApi::get(const QString& path) const
{
    return signingInOnce([&](const Api& a) { return a.get(path); });
}

Json OrdemPagamentoApi::post(const QString& path, const Json& body) const
{
    return signingInOnce([&](const Api& a) { return a.post(path, body); });
}

Json OrdemPagamentoApi::deleteRequest(const QString& path) const
{
    return signingInOnce([&](const Api& a) { return a.deleteRequest(path); });
}
