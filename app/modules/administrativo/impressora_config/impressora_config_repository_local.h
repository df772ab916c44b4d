#pragma once

#include "modules/administrativo/impressora_config/impressora_config_schema.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<ImpressoraConfigDto>;
extern template class EntityRepositoryLocal<ImpressoraConfigDto>;
extern template class SingleTableRepositoryLocal<ImpressoraConfigDto>;

class ImpressoraConfigRepositoryLocal : public SingleTableRepositoryLocal<ImpressoraConfigDto> {
public:
    ImpressoraConfigRepositoryLocal();
    ~ImpressoraConfigRepositoryLocal() override;
    const schema::Bound<ImpressoraConfigDto>* boundTable() const override { return &impressoraConfigBound(); }
    // An enabled printer needs its address and its number of columns; a disabled one is kept
    // as it is.
    void validate(const ImpressoraConfigDto& record, bool sincronizacao) const override;
};
using IImpressoraConfigRepositoryLocal = ImpressoraConfigRepositoryLocal;
