/*
 * Keeps the typed identifier and the settings store as observables, and derives from the store
 * whether the number is a tab (true) or a table (false). load puts a whole new store in config, so
 * readers must go through config() again instead of holding on to the old one.
 */
#include "modules/administrativo/config_mesas_comandas/components/buscar_mesas_comandas_widget_controller.h"

BuscarMesasComandasWidgetController::BuscarMesasComandasWidgetController(Injector& injector)
    : isComandaOrMesa([this] { return config()->tipoAtendimento() == EnumTipoAtendimentoConfig::comandas; }),
      service_(injector.get<IConfigMesasComandasService>())
{
}

void BuscarMesasComandasWidgetController::setIdentificador(const QString& value)
{
    action([&] { identificador = value.isEmpty() ? std::nullopt : std::optional<QString>(value); });
}

QCoro::Task<void> BuscarMesasComandasWidgetController::load()
{
    // This read runs synchronously on the calling thread.
    const std::optional<ConfigMesasComandasDto> row = service_->getFirst();
    if (row) {
        auto store = ConfigMesasComandasStoreFactory::fromDto(*row);
        action([&] { config = store; });
    }
    // With no co_await in the body, this keyword is what makes the function a coroutine.
    co_return;
}

QString BuscarMesasComandasWidgetController::toString() const
{
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("_BuscarMesasComandasWidgetControllerBase.identificador: %1\n"
                          "_BuscarMesasComandasWidgetControllerBase.config: habilitado %2\n"
                          "_BuscarMesasComandasWidgetControllerBase.isComandaOrMesa: %3\n")
        .arg(identificador().value_or(QStringLiteral("null")), b(config()->habilitado()), b(isComandaOrMesa()));
}
