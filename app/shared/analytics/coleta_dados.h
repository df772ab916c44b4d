#pragma once

#include <QString>
#include <nlohmann/json_fwd.hpp>

// Usage events to the maker's analytics service ("Main/Inserir"). Queued for the transport's
// sender and never waited for; nothing when the installation has it switched off.
namespace ColetaDados {
// The default details, then `proprios` in their order; the installation's customer number.
// Never throws: a failure goes to the message log.
void enviar(const QString& nome, const nlohmann::ordered_json& proprios) noexcept;
void enviar(const QString& nome, const nlohmann::ordered_json& proprios, const QString& idCliente) noexcept;
// "Login", with the default details only.
void realizouLogin() noexcept;
}  // namespace ColetaDados
