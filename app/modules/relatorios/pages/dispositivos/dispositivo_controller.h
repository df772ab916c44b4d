#pragma once

#include <memory>

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "shared/components/list/default_list.h"

// The company's devices for the device lookup of the report filters.
class DispositivoController : public IDefaultListController<DispositivoClienteDto> {
public:
    explicit DispositivoController(std::shared_ptr<IDispositivoClienteService> service) : service_(std::move(service)) {}

    QCoro::Task<std::vector<DispositivoClienteDto>> fetch() override;
    // The devices whose name holds every blank-separated word, accents and case aside.
    std::vector<DispositivoClienteDto> where(const std::vector<DispositivoClienteDto>& list, const QString& text) override;
    void sort(std::vector<DispositivoClienteDto>&) override {}
    // The picker returns the tapped device itself.
    QCoro::Task<void> onTap(const DispositivoClienteDto&) override { co_return; }
    QCoro::Task<void> addItem() override { co_return; }

    // The row title: the name, with " (Meu dispositivo)" for this terminal's own device.
    static QString titulo(const DispositivoClienteDto& d, const std::optional<QString>& meuDispositivo);

private:
    std::shared_ptr<IDispositivoClienteService> service_;
};
