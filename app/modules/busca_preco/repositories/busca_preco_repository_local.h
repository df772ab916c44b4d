#pragma once

#include <memory>

#include "modules/busca_preco/dtos/busca_preco_dtos.h"
#include "shared/repositories/single_table_repository_local.h"

class BuscaPrecoEncrypterAes;

extern template class BaseRepositoryLocal<BuscaPrecoConfigDto>;
extern template class EntityRepositoryLocal<BuscaPrecoConfigDto>;
extern template class SingleTableRepositoryLocal<BuscaPrecoConfigDto>;

// The price-check app's settings row; the column holds the password encrypted as the app reads
// it, the record the clear text. A stored text that does not decrypt fails the read.
class IBuscaPrecoConfigRepositoryLocal : public SingleTableRepositoryLocal<BuscaPrecoConfigDto> {};

class BuscaPrecoConfigRepositoryLocal final : public IBuscaPrecoConfigRepositoryLocal {
public:
    ~BuscaPrecoConfigRepositoryLocal() override;
    // The installation's key when none is given.
    explicit BuscaPrecoConfigRepositoryLocal(std::shared_ptr<const BuscaPrecoEncrypterAes> encrypter = nullptr);
    QString getTableName() const override { return QStringLiteral("busca_preco_config"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const BuscaPrecoConfigDto& record) const override;
    BuscaPrecoConfigDto fromMap(const Row& row) const override;

private:
    const BuscaPrecoEncrypterAes& encrypter() const;
    mutable std::shared_ptr<const BuscaPrecoEncrypterAes> encrypter_;
};

extern template class BaseRepositoryLocal<BuscaPrecoVinculacaoDto>;
extern template class EntityRepositoryLocal<BuscaPrecoVinculacaoDto>;
extern template class SingleTableRepositoryLocal<BuscaPrecoVinculacaoDto>;

// The linked price-check devices.
class IBuscaPrecoVinculacaoRepositoryLocal : public SingleTableRepositoryLocal<BuscaPrecoVinculacaoDto> {};

class BuscaPrecoVinculacaoRepositoryLocal final : public IBuscaPrecoVinculacaoRepositoryLocal {
public:
    BuscaPrecoVinculacaoRepositoryLocal();
    ~BuscaPrecoVinculacaoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("busca_preco_vinculacao"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const BuscaPrecoVinculacaoDto& record) const override;
    BuscaPrecoVinculacaoDto fromMap(const Row& row) const override;
};
