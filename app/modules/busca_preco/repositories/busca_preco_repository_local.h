#pragma once

#include "modules/busca_preco/dtos/busca_preco_dtos.h"
#include "shared/repositories/single_table_repository_local.h"

// The price-check app's settings row; the password is kept as the record holds it.
class IBuscaPrecoConfigRepositoryLocal : public SingleTableRepositoryLocal<BuscaPrecoConfigDto> {};

class BuscaPrecoConfigRepositoryLocal final : public IBuscaPrecoConfigRepositoryLocal {
public:
    QString getTableName() const override { return QStringLiteral("busca_preco_config"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const BuscaPrecoConfigDto& record) const override;
    BuscaPrecoConfigDto fromMap(const Row& row) const override;
};

// The linked price-check devices.
class IBuscaPrecoVinculacaoRepositoryLocal : public SingleTableRepositoryLocal<BuscaPrecoVinculacaoDto> {};

class BuscaPrecoVinculacaoRepositoryLocal final : public IBuscaPrecoVinculacaoRepositoryLocal {
public:
    QString getTableName() const override { return QStringLiteral("busca_preco_vinculacao"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const BuscaPrecoVinculacaoDto& record) const override;
    BuscaPrecoVinculacaoDto fromMap(const Row& row) const override;
};
