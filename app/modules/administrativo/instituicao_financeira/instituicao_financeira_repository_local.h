/*
 * Declares the local storage of InstituicaoFinanceiraDto records in the instituicao_financeira
 * table, building row mapping, table creation and listing on top of the generic single-table
 * repository.
 */
#pragma once

#include "modules/administrativo/instituicao_financeira/dtos/instituicao_financeira_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// These stop each including file from instantiating the bases by itself. The program needs one
// explicit instantiation of them, or it fails to link.
extern template class BaseRepositoryLocal<InstituicaoFinanceiraDto>;
extern template class EntityRepositoryLocal<InstituicaoFinanceiraDto>;
extern template class SingleTableRepositoryLocal<InstituicaoFinanceiraDto>;

// The service's constructor takes this type rather than the final class, so another implementation
// can be passed in.
class IInstituicaoFinanceiraRepositoryLocal : public SingleTableRepositoryLocal<InstituicaoFinanceiraDto> {};

class InstituicaoFinanceiraRepositoryLocal final : public IInstituicaoFinanceiraRepositoryLocal {
public:
    InstituicaoFinanceiraRepositoryLocal();
    ~InstituicaoFinanceiraRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("instituicao_financeira"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const InstituicaoFinanceiraDto& record) const override;
    // `padrao` is true only for a stored 1.
    InstituicaoFinanceiraDto fromMap(const Row& row) const override;
    // Always by name, whatever order the caller asks for.
    std::vector<InstituicaoFinanceiraDto> getAll(const QueryOptions& options = {},
                                                 const std::function<bool(const InstituicaoFinanceiraDto&)>& test = {}) const override;
};
