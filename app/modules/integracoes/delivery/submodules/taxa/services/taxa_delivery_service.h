#pragma once

#include <memory>

#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_repository_local.h"
#include "modules/integracoes/delivery/submodules/taxa/services/i_taxa_delivery_sinc_service.h"
#include "shared/repositories/base_service.h"

// The delivery fees. The table has no sync trigger: with the centralised base active every write
// goes there first (a deletion as a put carrying its deletion time); without a sync service
// bound such a write is refused before anything is written.
class TaxaDeliveryService : public BaseService<TaxaDeliveryDto> {
public:
    TaxaDeliveryService(std::shared_ptr<TaxaDeliveryRepositoryLocal> repository, std::shared_ptr<ITaxaDeliverySincService> sinc);

    TaxaDeliveryDto onPostBaseCentralizada(const TaxaDeliveryDto& record) override;
    TaxaDeliveryDto onPutBaseCentralizada(const TaxaDeliveryDto& record, Transaction* txn) override;
    std::optional<TaxaDeliveryDto> onDeleteBaseCentralizada(const TaxaDeliveryDto& record) override;

private:
    ITaxaDeliverySincService& sinc() const;

    std::shared_ptr<ITaxaDeliverySincService> sinc_;
};
using ITaxaDeliveryService = TaxaDeliveryService;
