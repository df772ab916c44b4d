/*
 * Declares the two single-table repositories, one for this device's own record and one for its
 * paired terminals. Both derive from the same template and override the table's name, creation,
 * row mapping and validation. The template bases are declared extern, so including sources use
 * instantiations made in one place instead of generating their own.
 */
#pragma once

#include "modules/pagamento_integrado/dtos/pagamento_integrado_config_dto.h"
#include "modules/pagamento_integrado/dtos/pagamento_integrado_pos_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Each extern line needs its matching definition in the source file; a new record type needs both
// sets.
extern template class BaseRepositoryLocal<PagamentoIntegradoConfigDto>;
extern template class EntityRepositoryLocal<PagamentoIntegradoConfigDto>;
extern template class SingleTableRepositoryLocal<PagamentoIntegradoConfigDto>;

// The one row of "config_pagamento_integrado": this installation's name and serial at the hub.
class PagamentoIntegradoConfigRepositoryLocal : public SingleTableRepositoryLocal<PagamentoIntegradoConfigDto> {
public:
    PagamentoIntegradoConfigRepositoryLocal();
    ~PagamentoIntegradoConfigRepositoryLocal() override;
    // The schema's table definition repeats this literal; the two must stay equal, or the
    // repository would name a table that create does not make.
    QString getTableName() const override { return QStringLiteral("config_pagamento_integrado"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const PagamentoIntegradoConfigDto& record) const override;
    PagamentoIntegradoConfigDto fromMap(const Row& row) const override;
    void validate(const PagamentoIntegradoConfigDto& record, bool sincronizacao) const override;
};

extern template class BaseRepositoryLocal<PagamentoIntegradoPOSDto>;
extern template class EntityRepositoryLocal<PagamentoIntegradoPOSDto>;
extern template class SingleTableRepositoryLocal<PagamentoIntegradoPOSDto>;

// The terminals paired with this device ("config_pagamento_integrado_pos").
class PagamentoIntegradoPOSRepositoryLocal : public SingleTableRepositoryLocal<PagamentoIntegradoPOSDto> {
public:
    PagamentoIntegradoPOSRepositoryLocal();
    ~PagamentoIntegradoPOSRepositoryLocal() override;
    // Also spelled out in the schema's table definition and in the text of its insert trigger, so
    // a rename has to reach them all.
    QString getTableName() const override { return QStringLiteral("config_pagamento_integrado_pos"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const PagamentoIntegradoPOSDto& record) const override;
    PagamentoIntegradoPOSDto fromMap(const Row& row) const override;
    void validate(const PagamentoIntegradoPOSDto& record, bool sincronizacao) const override;
};
