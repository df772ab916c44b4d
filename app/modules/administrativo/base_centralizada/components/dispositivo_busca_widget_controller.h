#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "shared/module/injector.h"
#include "shared/stores/observable.h"

class BaseCentralizadaStore;

// The choice of the device lookup field. It lives as long as its owner (a filter or a page)
// keeps it, also after its widget is gone; nothing is stored in the database. Selecting opens the
// device search page and takes the record it closes with; closing it without one keeps the choice,
// and a record of another type is an error.
class DispositivoBuscaWidgetController {
public:
    explicit DispositivoBuscaWidgetController(Injector& injector = Injector::instance());

    Observable<std::optional<DispositivoClienteDto>> dispositivo;
    // The choice matters only with the centralised base active and two devices or more.
    Observable<bool> visibility{false};

    void setDispositivo(std::optional<DispositivoClienteDto> value);
    QCoro::Task<void> selecionarDispositivo();
    QCoro::Task<void> init();
    std::optional<QString> idDispositivo() const;
    QString toString() const;

private:
    std::shared_ptr<BaseCentralizadaStore> baseCentralizada_;
    std::shared_ptr<IDispositivoClienteService> dispositivos_;
};
