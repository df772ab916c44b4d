#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"

#include <QDateTime>

class DispositivoBuscaWidgetController;
class FiltroPeriodoController;
class Injector;

// What every report screen takes from the bindings.
namespace RelatorioAmbiente {
// The company record through the company service; none without the service.
std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa(Injector& injector);
// The receipt settings (logo flag); the defaults without the service.
std::function<ConfigComprovantesDto()> configComprovantes(Injector& injector);
// Makes the device lookup of a filter panel; empty without the device service.
std::function<std::shared_ptr<DispositivoBuscaWidgetController>()> dispositivo(Injector& injector);
// The period's end for the queries' inclusive bounds: the whole last second counts, since the
// stamps carry milliseconds.
std::optional<QDateTime> fimDoPeriodo(const FiltroPeriodoController& periodo);
}  // namespace RelatorioAmbiente
