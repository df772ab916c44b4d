/*
 * Declares the local storage of fees as a specialisation of the shared single-table repository,
 * supplying the table name, the row conversions and the checks.
 */
#pragma once

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Stops each including file from instantiating these bases again; the repository's source file
// must therefore instantiate all three.
extern template class BaseRepositoryLocal<TaxaDeliveryDto>;
extern template class EntityRepositoryLocal<TaxaDeliveryDto>;
extern template class SingleTableRepositoryLocal<TaxaDeliveryDto>;

// The named delivery fees; `getAll` gives the live ones in stored order.
class TaxaDeliveryRepositoryLocal : public SingleTableRepositoryLocal<TaxaDeliveryDto> {
public:
    TaxaDeliveryRepositoryLocal();
    ~TaxaDeliveryRepositoryLocal() override;
    // Must stay equal to the name used in the schema.
    QString getTableName() const override { return QStringLiteral("taxa_delivery"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const TaxaDeliveryDto& record) const override;
    TaxaDeliveryDto fromMap(const Row& row) const override;
    void validate(const TaxaDeliveryDto& record, bool sincronizacao) const override;
};
using ITaxaDeliveryRepositoryLocal = TaxaDeliveryRepositoryLocal;
