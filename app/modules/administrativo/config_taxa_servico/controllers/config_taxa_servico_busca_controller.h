#pragma once

#include <memory>

#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "shared/components/list/record_list_controller.h"

class TaxaServicoService;

// "Taxas de serviço": the live fees by name; the search keeps a fee when every typed word is in
// its name, accents and case ignored. `sort` keeps the order it is given: a fee the form reports
// shows last until the list is opened again.
class ConfigTaxaServicoBuscaController : public RecordListController<TaxaServicoDto> {
public:
    // `base` is where the fee module is mounted.
    ConfigTaxaServicoBuscaController(std::shared_ptr<TaxaServicoService> service, std::shared_ptr<Router> router, const QString& base);
    void sort(std::vector<TaxaServicoDto>&) override {}

protected:
    Fetcher fetcher() const override;
    bool fetcherSorts() const override { return true; }
    QStringList searchTexts(const TaxaServicoDto& t) const override { return {t.nome.value_or(QString())}; }
    QString sortKey(const TaxaServicoDto& t) const override { return t.nome.value_or(QString()); }

private:
    std::shared_ptr<TaxaServicoService> service_;
};
