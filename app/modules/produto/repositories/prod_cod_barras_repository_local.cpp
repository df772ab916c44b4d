/*
 * Turns barcodes into child rows of their product and refuses to turn rows back into barcodes, so
 * a caller that needs them has to load the product.
 */
#include "modules/produto/repositories/prod_cod_barras_repository_local.h"

#include "modules/produto/repositories/prod_cod_barras_schema.h"

void ProdCodBarrasRepositoryLocal::create(Batch& batch) const { prodCodBarrasTable().create(batch); }

void ProdCodBarrasRepositoryLocal::createTrigger(Batch& batch) { createProdCodBarrasTriggers(batch); }

ColumnValues ProdCodBarrasRepositoryLocal::toMap(const ProdCodBarrasDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // A missing code becomes NULL, which the NOT NULL column refuses, so the write fails instead
    // of leaving a barcode row without a code.
    m.push_back({QStringLiteral("codigo_barra"), r.codigoBarra ? QVariant(*r.codigoBarra) : QVariant()});
    m.push_back({QStringLiteral("id_produto"), repo_detail::idVariant(r.idProduto)});
    return m;
}

ProdCodBarrasDto ProdCodBarrasRepositoryLocal::fromMap(const Row&) const
{
    throw std::logic_error("barcodes are read with their product");
}

ProdCodBarrasRepositoryLocal::ProdCodBarrasRepositoryLocal() = default;
ProdCodBarrasRepositoryLocal::~ProdCodBarrasRepositoryLocal() = default;

template class BaseRepositoryLocal<ProdCodBarrasDto>;
template class ChildTableRepositoryLocal<ProdCodBarrasDto, ProdutoDto>;
