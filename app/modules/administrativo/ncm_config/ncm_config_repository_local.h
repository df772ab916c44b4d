#pragma once

#include "modules/administrativo/ncm_config/ncm_config_schema.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<NcmConfigDto>;
extern template class EntityRepositoryLocal<NcmConfigDto>;
extern template class SingleTableRepositoryLocal<NcmConfigDto>;

// The table is filled only by the IBPTax load (one state at a time); it has no trigger and is
// not synchronised.
class INcmConfigRepositoryLocal : public SingleTableRepositoryLocal<NcmConfigDto> {
public:
    // The live row of the code with that exception, or without one when `excecao` is blank.
    virtual std::optional<NcmConfigDto> getByNcm(const QString& codigoNcm, const std::optional<QString>& excecao) const = 0;
};

class NcmConfigRepositoryLocal final : public INcmConfigRepositoryLocal {
public:
    NcmConfigRepositoryLocal();
    ~NcmConfigRepositoryLocal() override;
    const schema::Bound<NcmConfigDto>* boundTable() const override { return &NcmConfigSchema::table(); }
    void validate(const NcmConfigDto& record, bool sincronizacao) const override;
    std::optional<NcmConfigDto> getByNcm(const QString& codigoNcm, const std::optional<QString>& excecao) const override;
};
