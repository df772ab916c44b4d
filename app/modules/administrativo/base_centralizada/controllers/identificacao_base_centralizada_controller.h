#pragma once

#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/stores/dispositivo_cliente_store.h"

class DispositivoClienteService;

// "Identificação": the name other devices of the company see for this one.
class IdentificacaoBaseCentralizadaController {
public:
    explicit IdentificacaoBaseCentralizadaController(std::shared_ptr<DispositivoClienteService> dispositivos);

    bool changed = false;
    std::unique_ptr<DispositivoClienteStore> dispositivo = std::make_unique<DispositivoClienteStore>();
    QString serial;

    // A copy of the caller's device.
    void load(const DispositivoClienteStore& origem, const QString& serialInstalacao);
    // The field's value, trimmed, becomes the name.
    void setNome(const QString& texto);
    // Saves the edited row (on a worker).
    QCoro::Task<void> save();

private:
    std::shared_ptr<DispositivoClienteService> dispositivos_;
};
