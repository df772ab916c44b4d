#pragma once

#include <functional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "modules/administrativo/ponto_impressao_config/services/i_ponto_impressao_config_service.h"

class Injector;

// The companion apps that link their devices to this company through the maker's linking
// service: the price-check app and the automatic-weighing app.
enum class AppCompanheiro { precivo, pesavio };

// The same context the print points' kitchen-display linking reads, from the global state.
using ContextoVinculacao = ContextoVinculacaoMonitorKds;
std::function<ContextoVinculacao()> contextoVinculacaoDoApp(Injector& injector);

namespace VinculacaoCompanheiro {
using Post = std::function<nlohmann::ordered_json(const nlohmann::ordered_json& corpo)>;

// The request body, after the refusals in order: a blank code, the cloud off, no company.
nlohmann::ordered_json corpo(AppCompanheiro app, const QString& codigo, const ContextoVinculacao& contexto);
// The binding id of the answer (at its top or inside "data"); anything but a text is refused
// and nothing is to be stored.
QString idDaResposta(const nlohmann::ordered_json& resposta);
// The request, then the binding id. `post` is the linking service's client when empty.
QString vincular(AppCompanheiro app, const QString& codigo, const ContextoVinculacao& contexto, const Post& post = {});
}  // namespace VinculacaoCompanheiro
