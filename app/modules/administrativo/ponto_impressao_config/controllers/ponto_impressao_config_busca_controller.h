#pragma once

#include <memory>

#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "shared/components/list/record_list_controller.h"

class PontoImpressaoConfigService;

// The print point list: every live point, sorted on a worker by its folded name; the search
// matches name, server and port word by word.
class PontoImpressaoConfigBuscaController : public RecordListController<PontoImpressaoConfigDto> {
public:
    // `base` is where the module is mounted ("/configuracoes/ponto_impressao_config").
    PontoImpressaoConfigBuscaController(std::shared_ptr<PontoImpressaoConfigService> service, std::shared_ptr<Router> router,
                                        const QString& base);
    void sort(std::vector<PontoImpressaoConfigDto>& list) override;
    static void ordenar(std::vector<PontoImpressaoConfigDto>& list);

protected:
    Fetcher fetcher() const override;
    bool fetcherSorts() const override { return true; }
    QStringList searchTexts(const PontoImpressaoConfigDto& p) const override;
    QString sortKey(const PontoImpressaoConfigDto& p) const override;

private:
    std::shared_ptr<PontoImpressaoConfigService> service_;
};
