#pragma once

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// The named delivery fees; `getAll` gives the live ones in stored order.
class TaxaDeliveryRepositoryLocal : public SingleTableRepositoryLocal<TaxaDeliveryDto> {
public:
    QString getTableName() const override { return QStringLiteral("taxa_delivery"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const TaxaDeliveryDto& record) const override;
    TaxaDeliveryDto fromMap(const Row& row) const override;
    void validate(const TaxaDeliveryDto& record, bool sincronizacao) const override;
};
using ITaxaDeliveryRepositoryLocal = TaxaDeliveryRepositoryLocal;
