/*
 * Saves and deletes the delivery fee being edited. Both actions check the administrator right,
 * copy the form into a record, run the service in the background, then clear formChanged, tell the
 * list and close the page.
 */
#include "modules/integracoes/delivery/submodules/taxa/controllers/taxa_delivery_cadastro_controller.h"

#include "modules/integracoes/delivery/submodules/taxa/services/taxa_delivery_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

TaxaDeliveryCadastroController::TaxaDeliveryCadastroController(Dependencias d) : d_(std::move(d)) {}

bool TaxaDeliveryCadastroController::canDelete() const
{
    const std::optional<BaseStoreFields>& base = taxa->base.peek();
    // A record without a creation date has not been stored yet, so there is nothing to delete.
    return base && base->dataHoraCriado.has_value();
}

void TaxaDeliveryCadastroController::exigirAdministrador() const
{
    if (!podeAlterar()) throw AppException(QStringLiteral("Apenas administradores podem alterar taxas de entrega."));
}

QCoro::Task<void> TaxaDeliveryCadastroController::save()
{
    exigirAdministrador();
    // The worker gets copies of the service pointer and the record, so it touches neither this
    // controller nor the form.
    std::shared_ptr<TaxaDeliveryService> service = d_.service;
    TaxaDeliveryDto registro = taxa->toDto();
    auto gravar = [service, registro]() mutable { return service->saveOrUpdate(registro); };
    QCoro::Task<TaxaDeliveryDto> gravando = Background::run(gravar);
    // If this throws, the lines below are skipped: the form stays open and still counts as
    // changed.
    const TaxaDeliveryDto salvo = co_await std::move(gravando);
    // The form now shows the record as the service returned it, not as it was typed.
    taxa = TaxaDeliveryStoreFactory::fromDto(salvo);
    formChanged = false;
    if (d_.lista) d_.lista->notifyOnDataChanged(salvo, false);
    if (d_.fechar) d_.fechar();
}

QCoro::Task<void> TaxaDeliveryCadastroController::deleteRecord()
{
    exigirAdministrador();
    std::shared_ptr<TaxaDeliveryService> service = d_.service;
    TaxaDeliveryDto registro = taxa->toDto();
    auto excluir = [service, registro]() mutable {
        service->deleteRecord(registro);
        return registro;
    };
    QCoro::Task<TaxaDeliveryDto> excluindo = Background::run(excluir);
    const TaxaDeliveryDto excluido = co_await std::move(excluindo);
    formChanged = false;
    // The flag is true for a removal and false after a save. Both lista and fechar are optional.
    if (d_.lista) d_.lista->notifyOnDataChanged(excluido, true);
    if (d_.fechar) d_.fechar();
}
