/*
 * Sends error events, with texts redacted before they reach the transport. The helpers in
 * `ColetaErrosUtil` fill a `DadosErro` with an event name, the error and any details of their own,
 * and `ColetaErros::enviar` adds the shared fields, hides secrets and passes it on. Failures while
 * sending are logged, so reporting an error does not raise another one.
 */
#include "shared/analytics/coleta_erros.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "dadorim/src/coleta.h"
#include "shared/analytics/coleta_configuracao.h"
#include "shared/analytics/coleta_detalhes.h"
#include "shared/services/log_redaction.h"
#include "shared/services/logger.h"

using Json = nlohmann::ordered_json;

namespace {

Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

// An empty trace becomes an absent one, which `enviar` then leaves out of redaction.
std::optional<QString> pilha(const QString& stackTrace)
{
    if (stackTrace.isEmpty()) return std::nullopt;
    return stackTrace;
}

// For events that carry only the default details and ask for no notification.
void semDetalhes(const QString& evento, const QString& erro, const QString& stackTrace)
{
    DadosErro dados;
    dados.evento = evento;
    dados.erro = erro;
    dados.notificar = false;
    dados.stackTrace = pilha(stackTrace);
    ColetaErros::enviar(std::move(dados));
}

}  // namespace

namespace ColetaErros {

// Takes its own copy because it rewrites the fields. The application and customer number are set
// here whatever the caller put in them, while the caller's detail keys win over the defaults.
void enviar(DadosErro dados) noexcept
{
    try {
        ColetaConfiguracao::instalar();
        dados.aplicativo = dadorim::EnumAplicativo::quelvoVendas;
        dados.idCliente = ColetaDetalhes::idCliente();
        dados.detalhe = ColetaDetalhes::comPadrao(dados.detalhe);
        // Texts from outside: no setting of the installation, password or address query goes.
        const QStringList segredos = ColetaDetalhes::segredos();
        // The error, the trace and the log are all checked against the same list, read once for
        // this event.
        dados.erro = LogRedaction::text(dados.erro, segredos);
        if (dados.stackTrace) dados.stackTrace = LogRedaction::text(*dados.stackTrace, segredos);
        // `comPadrao` returns an object, so the lookup by key is valid. A "log" that is missing,
        // null or not a string is left as it is, and a string is replaced in place.
        if (auto log = dados.detalhe.find("log"); log != dados.detalhe.end() && log->is_string())
            *log = LogRedaction::text(QString::fromStdString(log->get<std::string>()), segredos).toStdString();
        dadorim::ColetaErros::event(std::move(dados));
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, QString(), true);
    } catch (...) {
        Logger::saveLogFile(QStringLiteral("Falha ao enviar o evento de erro"), QString(), true);
    }
}

bool aguardarEnvios(int msecs) { return dadorim::Coleta::aguardar(std::chrono::milliseconds(msecs)); }

}  // namespace ColetaErros

namespace ColetaErrosUtil {

void enviaErroInicializacao(const std::optional<QString>& cpfCnpj, const std::optional<QString>& email,
                            const QString& erro, int sincronizacao, const QString& stackTrace)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Erro Inicialização App");
    // A missing document or e-mail is sent as JSON null, so the key is present either way. These
    // keys follow the defaults once `enviar` merges them.
    dados.detalhe["cpfCnpj"] = textOrNull(cpfCnpj);
    dados.detalhe["email"] = textOrNull(email);
    dados.detalhe["sincronizacao"] = sincronizacao;
    dados.erro = erro;
    dados.notificar = false;
    dados.stackTrace = pilha(stackTrace);
    ColetaErros::enviar(std::move(dados));
}

void deletarBancoClienteCloud(const QString& erro, const QString& stackTrace)
{
    semDetalhes(QStringLiteral("Excluir banco do Cloud"), erro, stackTrace);
}

void desabilitarReplicacaoRedeLocal(const QString& erro, const QString& stackTrace)
{
    semDetalhes(QStringLiteral("Desabilitar replicação"), erro, stackTrace);
}

void habilitarReplicacaoRedeLocal(const QString& erro, const QString& stackTrace)
{
    semDetalhes(QStringLiteral("Habilitar replicação"), erro, stackTrace);
}

void invalidarCachesAoTrocarDeAmbiente(const QString& erro, const QString& stackTrace)
{
    semDetalhes(QStringLiteral("Invalidação de caches ao trocar servidor da sincronização"), erro, stackTrace);
}

void aceitacaoAutomaticaIfood(const QString& erro, const QString& orderId, const QString& orderCodigo,
                              const QString& stackTrace)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Aceitação Automática Ifood");
    // Both order values are sent even when empty, as empty strings and not as null.
    dados.detalhe["orderId"] = orderId.toStdString();
    dados.detalhe["orderCodigo"] = orderCodigo.toStdString();
    dados.erro = erro;
    dados.notificar = false;
    dados.stackTrace = pilha(stackTrace);
    ColetaErros::enviar(std::move(dados));
}

}  // namespace ColetaErrosUtil
