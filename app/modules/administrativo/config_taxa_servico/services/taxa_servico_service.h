#pragma once

#include <memory>

#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/administrativo/config_taxa_servico/services/i_taxa_servico_sinc_service.h"
#include "shared/repositories/base_service.h"

// The configured service fees. With the centralised base active every write goes there first;
// without a sync service bound such a write is refused before anything is written.
class TaxaServicoService : public BaseService<TaxaServicoDto> {
public:
    TaxaServicoService(std::shared_ptr<TaxaServicoRepositoryLocal> repository, std::shared_ptr<ITaxaServicoSincService> sinc);

    std::optional<TaxaServicoDto> getByDescription(const QString& nome, bool deleted = false) const;

    TaxaServicoDto onPostBaseCentralizada(const TaxaServicoDto& record) override;
    TaxaServicoDto onPutBaseCentralizada(const TaxaServicoDto& record, Transaction* txn) override;
    // A deletion travels as a put carrying its deletion time.
    std::optional<TaxaServicoDto> onDeleteBaseCentralizada(const TaxaServicoDto& record) override;

private:
    ITaxaServicoSincService& sinc() const;

    std::shared_ptr<TaxaServicoRepositoryLocal> taxas_;
    std::shared_ptr<ITaxaServicoSincService> sinc_;
};
using ITaxaServicoService = TaxaServicoService;
