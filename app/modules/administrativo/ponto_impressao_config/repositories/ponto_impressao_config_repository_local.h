#pragma once

#include "modules/administrativo/ponto_impressao_config/repositories/ponto_impressao_config_schema.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<PontoImpressaoConfigDto>;
extern template class EntityRepositoryLocal<PontoImpressaoConfigDto>;
extern template class SingleTableRepositoryLocal<PontoImpressaoConfigDto>;

class PontoImpressaoConfigRepositoryLocal : public SingleTableRepositoryLocal<PontoImpressaoConfigDto> {
public:
    PontoImpressaoConfigRepositoryLocal();
    ~PontoImpressaoConfigRepositoryLocal() override;
    const schema::Bound<PontoImpressaoConfigDto>* boundTable() const override { return &pontoImpressaoConfigBound(); }
    // Columns by position, as the bound table reads them: the list reads every point at once.
    std::vector<PontoImpressaoConfigDto> getFull(const QueryOptions& options = {},
                                                 const std::function<bool(const PontoImpressaoConfigDto&)>& test = {}) const override;

    // Live points with printing on, in the table's own order.
    std::vector<PontoImpressaoConfigDto> getAllPontosImpressaoComImpressaoHabilitada() const;
    bool temPontoImpressaoConfigurado() const;
    // Whether a live product is bound to the point: the delete trigger's own condition.
    bool temProdutoVinculado(const QString& idPontoImpressao) const;
    // Clears the kitchen-display link straight on the table, without the service's hooks.
    void desvincularMonitorKds(const QString& idPontoImpressao) const;
};
using IPontoImpressaoConfigRepository = PontoImpressaoConfigRepositoryLocal;
