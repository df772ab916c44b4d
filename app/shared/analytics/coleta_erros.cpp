#include "shared/analytics/coleta_erros.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "shared/api/api.h"
#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"

using Json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

Json textOrNull(const std::optional<QString>& text) { return text ? Json(utf8(*text)) : Json(nullptr); }

QString orNaoIdentificado(const QString& value)
{
    return value.trimmed().isEmpty() ? QStringLiteral("Não identificado") : value.trimmed();
}

QThreadPool& pool()
{
    static QThreadPool envios;
    return envios;
}

// What every event carries about the installation's state.
Json defaultDetalhes()
{
    Json d = Json::object();
    d["nome"] = "Tarmelo";
    d["baseCentralizadaAtivada"] = BaseCentralizadaContext::ativada();
    d["ambienteServidor"] = nullptr;  // no server environment until the centralised base joins
    d["usuario"] = nullptr;           // nobody logs in until the operators join
    d["funcaoUsuario"] = nullptr;
    return d;
}

}  // namespace

Json DadosErro::toMap() const
{
    Json m = Json::object();
    m["evento"] = utf8(evento);
    m["idCliente"] = utf8(idCliente);
    m["produto"] = utf8(produto);
    m["detalhe"] = detalhe;
    m["erro"] = utf8(erro);
    m["notificar"] = notificar;
    m["stackTrace"] = stackTrace ? utf8(*stackTrace) : std::string("null");
    return m;
}

namespace ColetaErros {

Json deviceInfo()
{
    DeviceInfoPluginBase& device = DeviceInfoPluginBase::instance();
    Json m = Json::object();
    m["versaoProduto"] = utf8(device.appVersion());
    m["serialDispositivo"] = utf8(orNaoIdentificado(device.serial()));
    m["modeloDispositivo"] = utf8(orNaoIdentificado(device.manufacturer()));
#ifdef _WIN32
    m["sistemaOperacional"] = "Windows";
#else
    m["sistemaOperacional"] = "Linux";
#endif
    m["versaoSistemaOperacional"] = utf8(device.operationalSystemVersion());
    return m;
}

void event(const DadosErro& dados)
{
    if (qEnvironmentVariableIsSet("QUELVO_TEST_RUNNER")) return;
    Json body = deviceInfo();
    const Json evento = dados.toMap();
    for (const auto& [key, value] : evento.items()) body[key] = value;

    Api addresses;
    addresses.baseUrl = ServiceUrls::coletaDadosApiUrl();
    HttpRequest request;
    request.method = "POST";
    request.url = addresses.requestUrl(QStringLiteral("Main/Erro"));
    request.timeoutMs = 30000;
    request.headers = {{QStringLiteral("accept"), QStringLiteral("*")},
                       {QStringLiteral("Chave"), ApiSettings::coletaDadosApiKey()},
                       {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    request.body = QByteArray(text.data(), qsizetype(text.size()));
    try {
        HttpClient::send(request);
    } catch (const HttpFailure& failure) {
        // Nobody reads the answer: a refusal by the service still counts as delivered.
        if (failure.kind() != HttpFailure::Kind::badResponse) throw;
    }
}

void enviar(DadosErro dados)
{
    (void)QtConcurrent::run(&pool(), [dados = std::move(dados)] {
        try {
            event(dados);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace(), true);
        } catch (...) {
            Logger::saveLogFile(QStringLiteral("Falha ao enviar o evento \"%1\"").arg(dados.evento), QString(), true);
        }
    });
}

bool aguardarEnvios(int msecs) { return pool().waitForDone(msecs); }

}  // namespace ColetaErros

namespace ColetaErrosUtil {

void enviaErroInicializacao(const std::optional<QString>& cpfCnpj, const std::optional<QString>& email,
                            const QString& erro, int sincronizacao, const QString& stackTrace)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Erro Inicialização App");
    dados.detalhe = defaultDetalhes();
    dados.detalhe["cpfCnpj"] = textOrNull(cpfCnpj);
    dados.detalhe["email"] = textOrNull(email);
    dados.detalhe["sincronizacao"] = sincronizacao;
    dados.erro = erro;
    dados.notificar = false;
    if (!stackTrace.isEmpty()) dados.stackTrace = stackTrace;
    ColetaErros::enviar(std::move(dados));
}

}  // namespace ColetaErrosUtil
