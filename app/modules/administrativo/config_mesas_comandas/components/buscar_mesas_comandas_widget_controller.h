#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_mesas_comandas/services/i_config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/stores/config_mesas_comandas_store.h"
#include "shared/module/injector.h"
#include "shared/stores/observable.h"

// The table or tab identifier typed in a filter, and the settings that say which of the two it is.
class BuscarMesasComandasWidgetController {
public:
    explicit BuscarMesasComandasWidgetController(Injector& injector = Injector::instance());

    Observable<std::optional<QString>> identificador;
    Observable<std::shared_ptr<ConfigMesasComandasStore>> config{ConfigMesasComandasStoreFactory::novo()};
    Computed<bool> isComandaOrMesa;

    // An empty text makes the identifier absent.
    void setIdentificador(const QString& value);
    // Reads the settings row; without one the default settings stay.
    QCoro::Task<void> load();
    QString toString() const;

private:
    std::shared_ptr<IConfigMesasComandasService> service_;
};
