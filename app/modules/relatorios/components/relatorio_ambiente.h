#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"

#include <QDateTime>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class DispositivoBuscaWidgetController;
class FiltroPeriodoController;
class Injector;
class QWidget;
class RelatorioFrame;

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

// The route argument a dashboard card sets when it opens a report with preset filters.
inline constexpr const char* kArgAbertoPeloDashboard = "aberto_pelo_dashboard";
// The dashboard's request of a report: the route's "filtro_periodo", and its flag read at opening
// and cleared once the filtering it asked for ends.
struct AberturaDashboard {
    std::optional<int> filtroPeriodo;
    std::function<bool()> aberto;
    std::function<void()> limpar;
};
AberturaDashboard aberturaDashboard(const QVariantMap& argumentos);
// Opening a report page: today, or the preset; asked by the dashboard, the preset filters at once
// through `filtrar` (while `pagina` exists) and the flag is cleared after.
void abrirPeriodo(RelatorioFrame& frame, FiltroPeriodoController& periodo, std::optional<int> filtroPeriodo,
                  const std::function<bool()>& abertoPeloDashboard, std::function<void()> limpar, QWidget* pagina,
                  std::function<QCoro::Task<void>()> filtrar);
}  // namespace RelatorioAmbiente
