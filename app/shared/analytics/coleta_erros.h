#pragma once

#include <optional>

#include <QString>

#include "dadorim/src/entidades.h"

// An error event for the maker's analytics service ("Main/Erro").
using DadosErro = dadorim::DadosErro;

namespace ColetaErros {
// Puts the default details before the record's own, fills the customer number and queues the
// event for the transport's sender; returns at once. Never throws.
void enviar(DadosErro dados) noexcept;
// Waits until the queued events went; false when some are left after `msecs` (tests).
bool aguardarEnvios(int msecs = 30000);
}  // namespace ColetaErros

// The failures the application reports that need nothing of the feature modules.
namespace ColetaErrosUtil {
// The start-up error screen, once its data are read.
void enviaErroInicializacao(const std::optional<QString>& cpfCnpj, const std::optional<QString>& email,
                            const QString& erro, int sincronizacao, const QString& stackTrace);
// The centralised-base requests: deleting the cloud database, switching the local-network
// replication off or on, invalidating the caches when the server changes.
void deletarBancoClienteCloud(const QString& erro, const QString& stackTrace);
void desabilitarReplicacaoRedeLocal(const QString& erro, const QString& stackTrace);
void habilitarReplicacaoRedeLocal(const QString& erro, const QString& stackTrace);
void invalidarCachesAoTrocarDeAmbiente(const QString& erro, const QString& stackTrace);
// Accepting a marketplace order automatically failed.
void aceitacaoAutomaticaIfood(const QString& erro, const QString& orderId, const QString& orderCodigo,
                              const QString& stackTrace);
}  // namespace ColetaErrosUtil
