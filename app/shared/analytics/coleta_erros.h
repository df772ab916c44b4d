#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json.hpp>

// An error event for the maker's analytics service.
struct DadosErro {
    QString evento;
    QString idCliente = QStringLiteral("0");
    QString produto = QStringLiteral("Quelvo Vendas");
    nlohmann::ordered_json detalhe = nlohmann::ordered_json::object();
    QString erro;
    bool notificar = false;
    std::optional<QString> stackTrace;

    // "evento", "idCliente", "produto", "detalhe", "erro", "notificar", "stackTrace" (the text
    // "null" when there is none).
    nlohmann::ordered_json toMap() const;
};

namespace ColetaErros {
// The facts of this machine that travel with every event.
nlohmann::ordered_json deviceInfo();
// Posts the event to "Main/Erro" and waits for the answer. An error status counts as delivered;
// a transport failure is raised. Does nothing under the test runner (QUELVO_TEST_RUNNER).
void event(const DadosErro& dados);
// Hands the event to a worker and returns at once; a failed delivery becomes a message entry
// of the log.
void enviar(DadosErro dados);
// Waits for the events still in flight; false when some are left after `msecs`.
bool aguardarEnvios(int msecs = 30000);
}  // namespace ColetaErros

// The failures the application reports.
namespace ColetaErrosUtil {
// The start-up error screen, once its data are read.
void enviaErroInicializacao(const std::optional<QString>& cpfCnpj, const std::optional<QString>& email,
                            const QString& erro, int sincronizacao, const QString& stackTrace);
}  // namespace ColetaErrosUtil
