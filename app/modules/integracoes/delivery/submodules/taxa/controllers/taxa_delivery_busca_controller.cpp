/*
 * Feeds the list of delivery fees, sorted by name. The fetcher reads and sorts in one step, and
 * sort uses the same ordenar, so both give one order.
 */
#include "modules/integracoes/delivery/submodules/taxa/controllers/taxa_delivery_busca_controller.h"

#include "modules/integracoes/delivery/submodules/taxa/services/taxa_delivery_service.h"

TaxaDeliveryBuscaController::TaxaDeliveryBuscaController(std::shared_ptr<TaxaDeliveryService> service, std::shared_ptr<Router> router,
                                                         const QString& base)
    : RecordListController<TaxaDeliveryDto>(std::move(router), base + QStringLiteral("/atualizar"), base + QStringLiteral("/adicionar")),
      service_(std::move(service))
{
}

void TaxaDeliveryBuscaController::ordenar(std::vector<TaxaDeliveryDto>& list)
{
    std::vector<std::pair<QString, TaxaDeliveryDto>> chaves;
    chaves.reserve(list.size());
    // Each name is folded once here, not at every comparison. folded finishes before the pair is
    // built, so the name is read before the record is moved.
    for (TaxaDeliveryDto& t : list) chaves.emplace_back(folded(t.nome), std::move(t));
    // Stable, so names with equal keys keep their incoming order.
    std::stable_sort(chaves.begin(), chaves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = std::move(chaves[i].second);
}

TaxaDeliveryBuscaController::Fetcher TaxaDeliveryBuscaController::fetcher() const
{
    // The lambda holds its own pointer to the service and not the controller, which may be gone
    // before the worker ends.
    std::shared_ptr<TaxaDeliveryService> service = service_;
    // Runs on the worker: the read and the sort both stay off the UI thread.
    return [service] {
        std::vector<TaxaDeliveryDto> todas = service->getAll();
        ordenar(todas);
        return todas;
    };
}
