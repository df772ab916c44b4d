#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>

// What every usage and error event carries about this installation. Builders run on workers
// too, so the operator's session is a snapshot the global state store updates at login and
// logout.
namespace ColetaDetalhes {
// "nome", "baseCentralizadaAtivada", "ambienteServidor", "usuario", "funcaoUsuario".
nlohmann::ordered_json padrao();
// The defaults followed by the event's own keys (an own key of the same name takes the
// default's place).
nlohmann::ordered_json comPadrao(const nlohmann::ordered_json& proprios);
// The installation's customer number at the maker, "0" when none is known.
QString idCliente();

void definirSessao(std::optional<QString> usuario, std::optional<QString> funcaoUsuario);
// The secrets outside the installation settings (the certificate's password, the CSC), which
// an error event's texts must never carry.
void definirSegredos(std::function<QStringList()> segredos);
// The installation settings' values and those: what `LogRedaction::text` hides.
QStringList segredos();
// The display text of the synchronisation server's environment, once it is known.
void definirAmbienteServidor(std::optional<QString> ambiente);
}  // namespace ColetaDetalhes
