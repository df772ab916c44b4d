#pragma once

#include <memory>

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "shared/components/list/record_list_controller.h"

class TaxaDeliveryService;

// "Taxas de entrega": the live fees by name, accents and case ignored (sorted on the worker that
// reads them); the search keeps a fee when every typed word is in its name.
class TaxaDeliveryBuscaController : public RecordListController<TaxaDeliveryDto> {
public:
    // `base` is where the fee module is mounted.
    TaxaDeliveryBuscaController(std::shared_ptr<TaxaDeliveryService> service, std::shared_ptr<Router> router, const QString& base);
    void sort(std::vector<TaxaDeliveryDto>& list) override { ordenar(list); }
    // By the folded name, code unit by code unit: the same order on every machine and locale.
    static void ordenar(std::vector<TaxaDeliveryDto>& list);

protected:
    Fetcher fetcher() const override;
    bool fetcherSorts() const override { return true; }
    QStringList searchTexts(const TaxaDeliveryDto& t) const override { return {t.nome}; }
    QString sortKey(const TaxaDeliveryDto& t) const override { return folded(t.nome); }

private:
    std::shared_ptr<TaxaDeliveryService> service_;
};
