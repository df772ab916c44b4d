/*
 * Converts stock adjustments between their record and their table row, and builds the record that
 * undoes one. Table and trigger creation is forwarded to the schema functions. No code here
 * changes a product's stock: inserting the mapped row fires the trigger that does.
 */
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"

#include "modules/produto/repositories/prod_ajuste_estoque_schema.h"
#include "shared/sqflite/table_schema.h"
#include "shared/utils/uuid_generator.h"

void ProdAjusteEstoqueRepositoryLocal::create(Batch& batch) const { prodAjusteEstoqueTable().create(batch); }

void ProdAjusteEstoqueRepositoryLocal::createTriggers(Batch& batch) { createProdAjusteEstoqueTriggers(batch); }

ColumnValues ProdAjusteEstoqueRepositoryLocal::toMap(const ProdAjusteEstoqueDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_produto"), r.idProduto});
    m.push_back({QStringLiteral("id_dispositivo"), r.idDispositivo});
    m.push_back({QStringLiteral("qtd_ajuste"), r.qtdAjuste});
    // An adjustment made without an entry is stored as NULL, which the foreign key on this column
    // accepts.
    m.push_back({QStringLiteral("id_entrada"), r.idEntrada ? QVariant(*r.idEntrada) : QVariant()});
    return m;
}

ProdAjusteEstoqueDto ProdAjusteEstoqueRepositoryLocal::fromMap(const Row& row) const
{
    ProdAjusteEstoqueDto a;
    a.base = baseFromMap(row);
    a.idProduto = row.text(u"id_produto");
    a.idDispositivo = row.text(u"id_dispositivo");
    a.qtdAjuste = row.real(u"qtd_ajuste", 0);
    a.idEntrada = row.optText(u"id_entrada");
    return a;
}

ProdAjusteEstoqueDto ProdutoAjusteEstoqueFactory::criarDesajuste(const ProdAjusteEstoqueDto& ajuste)
{
    ProdAjusteEstoqueDto reverso;
    reverso.base.id = UuidGenerator::v1();
    reverso.idProduto = ajuste.idProduto;
    reverso.idDispositivo = ajuste.idDispositivo;
    // Keeping the entry id files the reverse under the same entry as the original.
    reverso.idEntrada = ajuste.idEntrada;
    // An adjustment of -3 gives a reverse of 3: once both are inserted, the stock has moved by 0.
    reverso.qtdAjuste = ajuste.qtdAjuste * -1;
    return reverso;
}

ProdAjusteEstoqueRepositoryLocal::ProdAjusteEstoqueRepositoryLocal() = default;
ProdAjusteEstoqueRepositoryLocal::~ProdAjusteEstoqueRepositoryLocal() = default;

template class BaseRepositoryLocal<ProdAjusteEstoqueDto>;
template class EntityRepositoryLocal<ProdAjusteEstoqueDto>;
template class SingleTableRepositoryLocal<ProdAjusteEstoqueDto>;
