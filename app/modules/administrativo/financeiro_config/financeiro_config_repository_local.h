/*
 * Declares the local store of the settings record, built on the single-table repository, with an
 * abstract type that the service and the injector depend on.
 */
#pragma once

#include "modules/administrativo/financeiro_config/dtos/financeiro_config_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Keeps other units from instantiating these bases again; the matching definitions are in the
// .cpp.
extern template class BaseRepositoryLocal<FinanceiroConfigDto>;
extern template class EntityRepositoryLocal<FinanceiroConfigDto>;
extern template class SingleTableRepositoryLocal<FinanceiroConfigDto>;

// Adds no members; it only names the specialised base as a separate type for injection.
class IFinanceiroConfigRepositoryLocal : public SingleTableRepositoryLocal<FinanceiroConfigDto> {};

class FinanceiroConfigRepositoryLocal final : public IFinanceiroConfigRepositoryLocal {
public:
    FinanceiroConfigRepositoryLocal();
    ~FinanceiroConfigRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("financeiro_config"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const FinanceiroConfigDto& record) const override;
    // A code that matches no type reads as no type.
    FinanceiroConfigDto fromMap(const Row& row) const override;
    // Throws AppException when the record has no interest type.
    void validate(const FinanceiroConfigDto& record, bool sincronizacao) const override;
};
