/*
 * Holds the device chosen in a lookup field and decides whether the field is worth showing. Both
 * observables are changed inside an action, by a search result, a direct set or init. The store
 * and the device service are taken from the injector on construction, so they must be obtainable
 * by then.
 */
#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget_controller.h"

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/components/busca/entidade_busca_texto.h"

DispositivoBuscaWidgetController::DispositivoBuscaWidgetController(Injector& injector)
    : baseCentralizada_(injector.get<BaseCentralizadaStore>()), dispositivos_(injector.get<IDispositivoClienteService>())
{
}

void DispositivoBuscaWidgetController::setDispositivo(std::optional<DispositivoClienteDto> value)
{
    action([&] { dispositivo = std::move(value); });
}

QCoro::Task<void> DispositivoBuscaWidgetController::selecionarDispositivo()
{
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("dispositivo")).page(QStringLiteral("buscar")).to();
    const std::optional<DispositivoClienteDto> escolhido = co_await BuscaRota::selecionar<DispositivoClienteDto>(path, semArgumentos);
    if (escolhido) setDispositivo(escolhido);
}

QCoro::Task<void> DispositivoBuscaWidgetController::init()
{
    bool visivel = false;
    // The devices are read just when the base is active. A single device gives false, as there is
    // nothing to choose between.
    if (baseCentralizada_->ativada()) visivel = dispositivos_->getAll().size() >= 2;
    action([&] { visibility = visivel; });
    // Nothing is awaited above, so this statement is what makes the function a coroutine.
    co_return;
}

// Without a choice the result is nullopt, which a caller can tell from a real id.
std::optional<QString> DispositivoBuscaWidgetController::idDispositivo() const
{
    // What the sales hold in id_dispositivo: the device's centralised-base id, not the row key.
    const auto& d = dispositivo();
    return d ? std::optional<QString>(d->idDispositivo) : std::nullopt;
}

QString DispositivoBuscaWidgetController::toString() const
{
    using namespace entidade_busca;
    return linha("DispositivoBuscaWidgetController", "dispositivo", nomeOu(dispositivo())) +
           linha("DispositivoBuscaWidgetController", "visibility", boolText(visibility()));
}
