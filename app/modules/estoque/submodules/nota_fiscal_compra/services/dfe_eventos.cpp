#include "modules/estoque/submodules/nota_fiscal_compra/services/dfe_eventos.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/api/api.h"
#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"

using JsonEventos = nlohmann::ordered_json;

namespace {

JsonEventos detalhesPadrao()
{
    JsonEventos d = JsonEventos::object();
    d["nome"] = "Tarmelo";
    d["baseCentralizadaAtivada"] = BaseCentralizadaContext::ativada();
    return d;
}

// A usage event: the device's facts, then the event; the answer is not read.
void postarUso(const QString& evento, JsonEventos detalhe)
{
    if (qEnvironmentVariableIsSet("QUELVO_TEST_RUNNER")) return;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), [evento, detalhe = std::move(detalhe)] {
        try {
            JsonEventos body = ColetaErros::deviceInfo();
            body["evento"] = evento.toStdString();
            body["idCliente"] = "0";
            body["produto"] = "Quelvo Vendas";
            body["detalhe"] = detalhe;
            Api enderecos;
            enderecos.baseUrl = ServiceUrls::coletaDadosApiUrl();
            HttpRequest request;
            request.method = "POST";
            request.url = enderecos.requestUrl(QStringLiteral("Main/Inserir"));
            request.timeoutMs = 30000;
            request.headers = {{QStringLiteral("accept"), QStringLiteral("*")},
                               {QStringLiteral("Chave"), ApiSettings::coletaDadosApiKey()},
                               {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
            const std::string texto = body.dump(-1, ' ', false, JsonEventos::error_handler_t::replace);
            request.body = QByteArray(texto.data(), qsizetype(texto.size()));
            try {
                HttpClient::send(request);
            } catch (const HttpFailure& f) {
                if (f.kind() != HttpFailure::Kind::badResponse) throw;
            }
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace(), true);
        }
    });
}

}  // namespace

void DfeEventosColeta::consultaDFe(int quantidadeNotas)
{
    JsonEventos d = detalhesPadrao();
    d["quantidadeNotas"] = quantidadeNotas;
    postarUso(QStringLiteral("Consulta DFe"), std::move(d));
}

void DfeEventosColeta::consultaDfeErro(const QString& erro, const QString& log, const QString& stackTrace)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Consulta DFe");
    dados.detalhe = detalhesPadrao();
    dados.detalhe["log"] = log.toStdString();
    dados.erro = erro;
    dados.notificar = false;
    if (!stackTrace.isEmpty()) dados.stackTrace = stackTrace;
    ColetaErros::enviar(std::move(dados));
}

void DfeEventosColeta::manifestacaoDfe(const QString& cStat, const QString& chaveAcesso, EnumTipoManifestacao tipo)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Manifestação DFe");
    dados.detalhe = detalhesPadrao();
    dados.detalhe["chaveAcesso"] = chaveAcesso.toStdString();
    dados.detalhe["tipoManifestacao"] = descricaoTipoManifestacao(tipo).toStdString();
    dados.detalhe["cStat"] = cStat.toStdString();
    dados.erro = QStringLiteral("cStat não tratado em Manifestação DFe");
    dados.notificar = false;
    const QString pilha = Logger::currentStackTrace();
    if (!pilha.isEmpty()) dados.stackTrace = pilha;
    ColetaErros::enviar(std::move(dados));
}
