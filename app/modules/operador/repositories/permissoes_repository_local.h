#pragma once

#include "modules/operador/dtos/permissoes_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<PermissoesDto>;
extern template class EntityRepositoryLocal<PermissoesDto>;
extern template class SingleTableRepositoryLocal<PermissoesDto>;

class IPermissoesRepositoryLocal : public SingleTableRepositoryLocal<PermissoesDto> {};

// The one row of company-wide permission flags; a flag reads as set only when stored as 1.
class PermissoesRepositoryLocal final : public IPermissoesRepositoryLocal {
public:
    PermissoesRepositoryLocal();
    ~PermissoesRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("permissoes_operadores"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const PermissoesDto& record) const override;
    PermissoesDto fromMap(const Row& row) const override;
    void validate(const PermissoesDto& record, bool sincronizacao) const override;
};
