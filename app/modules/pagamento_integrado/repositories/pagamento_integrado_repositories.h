#pragma once

#include "modules/pagamento_integrado/dtos/pagamento_integrado_config_dto.h"
#include "modules/pagamento_integrado/dtos/pagamento_integrado_pos_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// The one row of "config_pagamento_integrado": this installation's name and serial at the hub.
class PagamentoIntegradoConfigRepositoryLocal : public SingleTableRepositoryLocal<PagamentoIntegradoConfigDto> {
public:
    QString getTableName() const override { return QStringLiteral("config_pagamento_integrado"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const PagamentoIntegradoConfigDto& record) const override;
    PagamentoIntegradoConfigDto fromMap(const Row& row) const override;
    void validate(const PagamentoIntegradoConfigDto& record, bool sincronizacao) const override;
};

// The terminals paired with this device ("config_pagamento_integrado_pos").
class PagamentoIntegradoPOSRepositoryLocal : public SingleTableRepositoryLocal<PagamentoIntegradoPOSDto> {
public:
    QString getTableName() const override { return QStringLiteral("config_pagamento_integrado_pos"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const PagamentoIntegradoPOSDto& record) const override;
    PagamentoIntegradoPOSDto fromMap(const Row& row) const override;
    void validate(const PagamentoIntegradoPOSDto& record, bool sincronizacao) const override;
};
