/*
 * Saves or deletes the fee being edited. Both paths check for an administrator, copy the store
 * into a plain DTO, let the service work on that copy through Background::run, then clear the
 * changed flag, notify the list and close the form. An exception skips those last steps, so the
 * edits stay in the store.
 */
#include "modules/administrativo/config_taxa_servico/controllers/config_taxa_servico_cadastro_controller.h"

#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

ConfigTaxaServicoCadastroController::ConfigTaxaServicoCadastroController(Dependencias d) : d_(std::move(d)) {}

// A new fee has no base fields, and base fields without a creation time count as not stored
// either.
bool ConfigTaxaServicoCadastroController::canDelete() const
{
    const std::optional<BaseStoreFields>& base = taxa->base.peek();
    return base && base->dataHoraCriado.has_value();
}

void ConfigTaxaServicoCadastroController::exigirAdministrador() const
{
    // A missing callback is treated as a refusal.
    if (!d_.operadorAdmin || !d_.operadorAdmin())
        throw AppException(QStringLiteral("Apenas administradores podem alterar taxas de serviço."));
}

QCoro::Task<void> ConfigTaxaServicoCadastroController::save()
{
    exigirAdministrador();
    std::shared_ptr<TaxaServicoService> service = d_.service;
    TaxaServicoDto registro = taxa->toDto();
    auto gravar = [service, registro]() mutable { return service->saveOrUpdate(registro); };
    QCoro::Task<TaxaServicoDto> gravando = Background::run(gravar);
    const TaxaServicoDto salvo = co_await std::move(gravando);
    // The store object itself is replaced here, so code that kept a reference to the old one would
    // no longer see this fee.
    taxa = TaxaServicoStoreFactory::fromDto(salvo);
    formChanged = false;
    if (d_.lista) d_.lista->notifyOnDataChanged(salvo, false);
    if (d_.fechar) d_.fechar();
}

QCoro::Task<void> ConfigTaxaServicoCadastroController::deleteRecord()
{
    exigirAdministrador();
    std::shared_ptr<TaxaServicoService> service = d_.service;
    TaxaServicoDto registro = taxa->toDto();
    auto excluir = [service, registro]() mutable {
        service->deleteRecord(registro);
        // The list receives the copy as it stands after the service call, including any change
        // made to it there.
        return registro;
    };
    QCoro::Task<TaxaServicoDto> excluindo = Background::run(excluir);
    const TaxaServicoDto excluido = co_await std::move(excluindo);
    formChanged = false;
    if (d_.lista) d_.lista->notifyOnDataChanged(excluido, true);
    if (d_.fechar) d_.fechar();
}

void ConfigTaxaServicoCadastroController::setTipo(EnumTipoTaxaServico tipo)
{
    taxa->setTipo(tipo);
    formChanged = true;
}

void ConfigTaxaServicoCadastroController::setObrigatoria(bool v)
{
    taxa->setObrigatoria(v);
    formChanged = true;
}
