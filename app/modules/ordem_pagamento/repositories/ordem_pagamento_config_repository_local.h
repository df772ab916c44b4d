#pragma once

#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_dto.h"
#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<OrdemPagamentoConfigDto>;
extern template class EntityRepositoryLocal<OrdemPagamentoConfigDto>;
extern template class SingleTableRepositoryLocal<OrdemPagamentoConfigDto>;

// The payment-order settings row.
class IOrdemPagamentoConfigRepositoryLocal : public SingleTableRepositoryLocal<OrdemPagamentoConfigDto> {};

class OrdemPagamentoConfigRepositoryLocal final : public IOrdemPagamentoConfigRepositoryLocal {
public:
    OrdemPagamentoConfigRepositoryLocal();
    ~OrdemPagamentoConfigRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("config_ordem_pagamento"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const OrdemPagamentoConfigDto& record) const override;
    OrdemPagamentoConfigDto fromMap(const Row& row) const override;
};

extern template class BaseRepositoryLocal<OrdemPagamentoConfigPosDto>;
extern template class EntityRepositoryLocal<OrdemPagamentoConfigPosDto>;
extern template class SingleTableRepositoryLocal<OrdemPagamentoConfigPosDto>;

// The terminals paired for payment orders; the record's `id` and `base.id` are the one key.
class IOrdemPagamentoConfigPosRepository : public SingleTableRepositoryLocal<OrdemPagamentoConfigPosDto> {
public:
    // Whether a live row holds that service id (one query).
    virtual bool existsByIdPos(qint64 idPos, Transaction* txn = nullptr) const = 0;
    // The first live row with that serial, or none.
    virtual std::optional<OrdemPagamentoConfigPosDto> getBySerial(const QString& serial) const = 0;
};

class OrdemPagamentoConfigPosRepository final : public IOrdemPagamentoConfigPosRepository {
public:
    OrdemPagamentoConfigPosRepository();
    ~OrdemPagamentoConfigPosRepository() override;
    QString getTableName() const override { return QStringLiteral("config_ordem_pagamento_pos"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const OrdemPagamentoConfigPosDto& record) const override;
    OrdemPagamentoConfigPosDto fromMap(const Row& row) const override;
    void validate(const OrdemPagamentoConfigPosDto& record, bool sinc) const override;
    bool existsByIdPos(qint64 idPos, Transaction* txn = nullptr) const override;
    std::optional<OrdemPagamentoConfigPosDto> getBySerial(const QString& serial) const override;
};

