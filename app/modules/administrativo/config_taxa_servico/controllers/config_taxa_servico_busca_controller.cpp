/*
 * Feeds the generic record list with service fees: the form routes are derived from the mount
 * path, and all fees are read through the service.
 */
#include "modules/administrativo/config_taxa_servico/controllers/config_taxa_servico_busca_controller.h"

#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"

ConfigTaxaServicoBuscaController::ConfigTaxaServicoBuscaController(std::shared_ptr<TaxaServicoService> service,
                                                                   std::shared_ptr<Router> router, const QString& base)
    : RecordListController<TaxaServicoDto>(std::move(router), base + QStringLiteral("/atualizar"), base + QStringLiteral("/adicionar")),
      service_(std::move(service))
{
}

ConfigTaxaServicoBuscaController::Fetcher ConfigTaxaServicoBuscaController::fetcher() const
{
    // The fetcher captures the service instead of `this`, so it stays usable even after the
    // controller is gone.
    std::shared_ptr<TaxaServicoService> service = service_;
    return [service] { return service->getAll(); };
}
