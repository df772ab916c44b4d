#pragma once

#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_dto.h"
#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// The payment-order settings row.
class IOrdemPagamentoConfigRepositoryLocal : public SingleTableRepositoryLocal<OrdemPagamentoConfigDto> {};

class OrdemPagamentoConfigRepositoryLocal final : public IOrdemPagamentoConfigRepositoryLocal {
public:
    QString getTableName() const override { return QStringLiteral("config_ordem_pagamento"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const OrdemPagamentoConfigDto& record) const override;
    OrdemPagamentoConfigDto fromMap(const Row& row) const override;
};

// The POS apps linked for payment orders; the record's `id` and `base.id` are the one key.
class IOrdemPagamentoConfigPosRepository : public SingleTableRepositoryLocal<OrdemPagamentoConfigPosDto> {};

class OrdemPagamentoConfigPosRepository final : public IOrdemPagamentoConfigPosRepository {
public:
    QString getTableName() const override { return QStringLiteral("config_ordem_pagamento_pos"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const OrdemPagamentoConfigPosDto& record) const override;
    OrdemPagamentoConfigPosDto fromMap(const Row& row) const override;
};
