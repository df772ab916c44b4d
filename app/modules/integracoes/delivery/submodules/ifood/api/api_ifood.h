#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood_exceptions.h"
#include "modules/integracoes/delivery/submodules/ifood/dtos/configuracao_ifood_dto.h"

class IConfiguracaoIFoodService;

enum class ApiIFoodMethod { Get, Post, Put, Patch, Delete };
QByteArray verboIFood(ApiIFoodMethod method);

using IFoodPares = QList<QPair<QString, QString>>;

// One call of the marketplace API; the path is appended to the API's base address.
struct ApiIFoodRequest {
    ApiIFoodMethod method = ApiIFoodMethod::Get;
    QString path;
    std::optional<QByteArray> data;  // JSON text
    IFoodPares queryString;
    // ":merchantId" -> value; only the first occurrence of each is replaced.
    IFoodPares pathVariables;
    HttpHeaders adicionalHeaders;
    bool generateNewTokenOnError = true;
};

// A marketplace answer with its status (a success, or a refusal the caller said it expects).
struct ApiIFoodResposta {
    int status = 0;
    QByteArray body;
};

// The access and refresh tokens the token endpoint gave.
struct ApiIFoodToken {
    QString accessToken;
    QString refreshToken;

    // Renews the tokens ("refresh_token" grant); AtualizacaoTokenException on any failure.
    static ApiIFoodToken refresh(const QString& refreshToken);
    // Exchanges the code the merchant got on the portal ("authorization_code" grant).
    static ApiIFoodToken get(const QString& authorizationCodeVerifier, const QString& authorizationCode);
};

// The code the merchant confirms on the marketplace's portal.
struct ApiIFoodUserCode {
    QString userCode;
    QString authorizationCodeVerifier;
    QString verificationUrlComplete;

    static ApiIFoodUserCode get();
};

// Which client pair the OAuth calls use: empty until the company was read, then production unless
// the company is the homologation one. The pairs and that CNPJ are installation settings.
namespace ApiIFoodCredenciais {
struct Par {
    QString clientId;
    QString clientSecret;
};
void definirPelaEmpresa(const std::optional<QString>& cpfCnpj);
void limpar();
// None while empty; true for the production pair.
std::optional<bool> producao();
std::optional<Par> parEmUso();
}  // namespace ApiIFoodCredenciais

// Every marketplace call: bearer from the settings row, fixed time-outs, path variables, one token
// renewal and retry on 401, and the marketplace's errors as the exceptions above. Blocking: run it
// on the Background pool.
class ApiIFood {
public:
    explicit ApiIFood(std::shared_ptr<IConfiguracaoIFoodService> configuracao);

    // The body of a 200, 201 or 202 answer.
    QByteArray execute(const ApiIFoodRequest& request) const;
    // The same with a settings row the caller read once for a run of calls; a token renewal
    // stores the new pair in it too, so the next call goes with the renewed one.
    QByteArray execute(const ApiIFoodRequest& request, ConfiguracaoIFoodDto& config) const;
    // The same, except that an answer with one of the `esperados` statuses (a refusal the caller
    // handles: a deletion of what is gone, a create of what exists) comes back instead of being
    // raised, and stays out of the error log; the day's marketplace log still gets its statuses.
    ApiIFoodResposta execute(const ApiIFoodRequest& request, ConfiguracaoIFoodDto& config, const QList<int>& esperados) const;
    ConfiguracaoIFoodDto getAuthConfig() const;
    ApiIFoodToken refreshToken(const ConfiguracaoIFoodDto& config) const;

    // For a run of calls (a catalogue push): the base address and the installation's extra
    // certificates are read at its first call and kept until `soltarLeituras`. False when a run
    // has them already (a clearing inside a push): that run keeps and releases them.
    bool fixarLeituras() const;
    void soltarLeituras() const;

    // Connect, send and receive time-out of every call.
    static void setTimeoutMs(int ms);
    static int timeoutMs();
    // The base address ("IFOOD_API_URL"), without a trailing "/".
    static QString baseUrl();
    // Statuses whose failures go to the day's marketplace log.
    static bool statusRegistrado(int status);
    // The request as a cURL command, without credential headers.
    static QString curlText(const HttpRequest& request);
    // Fills the variables, percent-encoded; a value that could leave its path segment is refused.
    static QString preencherVariaveis(QString path, const IFoodPares& variaveis);
    // Where the failure-log writes go; the pool by default (tests wait for them).
    static void setLogWriter(std::function<void(std::function<void()>)> writer);

private:
    ApiIFoodResposta send(const ApiIFoodRequest& request, const ConfiguracaoIFoodDto& config, ConfiguracaoIFoodDto* emUso = nullptr,
                          const QList<int>& esperados = {}) const;
    std::shared_ptr<IConfiguracaoIFoodService> configuracao_;
    struct Leituras {
        QString baseUrl;
        std::shared_ptr<const QByteArray> ca;
    };
    mutable std::optional<Leituras> leituras_;
};
