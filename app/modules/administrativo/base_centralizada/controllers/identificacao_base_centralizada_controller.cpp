/*
 * Edits the name of one device on a private copy and saves it through the service on a worker.
 * load() takes the copy, setNome() changes it in memory, and save() sends it off and refills it
 * from the row that comes back.
 */
#include "modules/administrativo/base_centralizada/controllers/identificacao_base_centralizada_controller.h"

#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_service.h"
#include "shared/classes/background.h"

IdentificacaoBaseCentralizadaController::IdentificacaoBaseCentralizadaController(std::shared_ptr<DispositivoClienteService> dispositivos)
    : dispositivos_(std::move(dispositivos))
{
}

void IdentificacaoBaseCentralizadaController::load(const DispositivoClienteStore& origem, const QString& serialInstalacao)
{
    dispositivo = origem.clone();
    serial = serialInstalacao;
    changed = false;
}

void IdentificacaoBaseCentralizadaController::setNome(const QString& texto) { dispositivo->setNome(texto.trimmed()); }

QCoro::Task<void> IdentificacaoBaseCentralizadaController::save()
{
    // The worker gets its own reference to the service and a copy of the row, so it reads nothing
    // through `this`.
    auto servico = dispositivos_;
    DispositivoClienteDto row = dispositivo->toDto();
    QCoro::Task<DispositivoClienteDto> t = Background::run([servico, row]() mutable { return servico->saveOrUpdate(row); });
    const DispositivoClienteDto salvo = co_await std::move(t);
    dispositivo->fromDto(salvo);
    changed = false;
}
