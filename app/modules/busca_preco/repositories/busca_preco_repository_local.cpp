/*
 * Maps the settings and device records to table rows and back. Each toMap() starts from the shared
 * base columns and adds its own, and the matching fromMap() reads them under the same names, so
 * renaming a column means changing both and the schema. The settings password goes through one
 * lazily made encrypter in both directions, so clear text stays on the record side.
 */
#include "modules/busca_preco/repositories/busca_preco_repository_local.h"

#include "modules/busca_preco/busca_preco_encrypter_aes.h"
#include "modules/busca_preco/repositories/busca_preco_schema.h"
#include "shared/sqflite/table_schema.h"

BuscaPrecoConfigRepositoryLocal::BuscaPrecoConfigRepositoryLocal(std::shared_ptr<const BuscaPrecoEncrypterAes> encrypter)
    : encrypter_(std::move(encrypter))
{
}

// Made on first use: the installation's key is read (or made) only when a row is.
const BuscaPrecoEncrypterAes& BuscaPrecoConfigRepositoryLocal::encrypter() const
{
    // The member is mutable because the const toMap() and fromMap() reach it through here; once
    // made, or given to the constructor, the same object serves later calls.
    if (!encrypter_) encrypter_ = std::make_shared<BuscaPrecoEncrypterAes>();
    return *encrypter_;
}

void BuscaPrecoConfigRepositoryLocal::create(Batch& batch) const { buscaPrecoConfigTable().create(batch); }

ColumnValues BuscaPrecoConfigRepositoryLocal::toMap(const BuscaPrecoConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // The record itself is left unchanged; only the column value is encrypted.
    m.push_back({QStringLiteral("senha"), encrypter().encrypt(r.senha)});
    return m;
}

BuscaPrecoConfigDto BuscaPrecoConfigRepositoryLocal::fromMap(const Row& row) const
{
    BuscaPrecoConfigDto d;
    d.base = baseFromMap(row);
    d.senha = encrypter().decrypt(row.text(u"senha"));
    return d;
}

void BuscaPrecoVinculacaoRepositoryLocal::create(Batch& batch) const { buscaPrecoVinculacaoTable().create(batch); }

ColumnValues BuscaPrecoVinculacaoRepositoryLocal::toMap(const BuscaPrecoVinculacaoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("busca_preco_id_vinculacao"), r.idVinculacao});
    m.push_back({QStringLiteral("nome_dispositivo"), r.nomeDispositivo});
    return m;
}

BuscaPrecoVinculacaoDto BuscaPrecoVinculacaoRepositoryLocal::fromMap(const Row& row) const
{
    BuscaPrecoVinculacaoDto d;
    d.base = baseFromMap(row);
    d.idVinculacao = row.text(u"busca_preco_id_vinculacao");
    d.nomeDispositivo = row.text(u"nome_dispositivo");
    return d;
}

BuscaPrecoConfigRepositoryLocal::~BuscaPrecoConfigRepositoryLocal() = default;

BuscaPrecoVinculacaoRepositoryLocal::BuscaPrecoVinculacaoRepositoryLocal() = default;
BuscaPrecoVinculacaoRepositoryLocal::~BuscaPrecoVinculacaoRepositoryLocal() = default;

// These match the header's extern template declarations, which stop other units from instantiating
// the bases themselves. Without them linking could fail, so another record type declared that way
// needs its three lines here too.
template class BaseRepositoryLocal<BuscaPrecoConfigDto>;
template class BaseRepositoryLocal<BuscaPrecoVinculacaoDto>;
template class EntityRepositoryLocal<BuscaPrecoConfigDto>;
template class EntityRepositoryLocal<BuscaPrecoVinculacaoDto>;
template class SingleTableRepositoryLocal<BuscaPrecoConfigDto>;
template class SingleTableRepositoryLocal<BuscaPrecoVinculacaoDto>;
