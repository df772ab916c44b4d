/*
 * Declares the repository of web-service rows behind an abstract interface, so a service can hold
 * it without knowing the concrete class. The concrete class supplies the table name, creation and
 * row mapping that the generic base works with.
 */
#pragma once

#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Stops each including unit from instantiating these bases implicitly; the matching instantiations
// live in the .cpp.
extern template class BaseRepositoryLocal<NFeWebServiceConfigurationDto>;
extern template class EntityRepositoryLocal<NFeWebServiceConfigurationDto>;
extern template class SingleTableRepositoryLocal<NFeWebServiceConfigurationDto>;

// The rows are written by the creation batch only; the system reads them.
class INFeWebServiceConfigurationRepositoryLocal : public SingleTableRepositoryLocal<NFeWebServiceConfigurationDto> {};

class NFeWebServiceConfigurationRepositoryLocal final : public INFeWebServiceConfigurationRepositoryLocal {
public:
    NFeWebServiceConfigurationRepositoryLocal();
    ~NFeWebServiceConfigurationRepositoryLocal() override;
    QString getTableName() const override;
    void create(Batch& batch) const override;
    ColumnValues toMap(const NFeWebServiceConfigurationDto& record) const override;
    NFeWebServiceConfigurationDto fromMap(const Row& row) const override;
};
