/*
 * Maps a product's platform prices between DTO and row, and passes table and trigger creation on
 * to the schema functions. Loading and saving are driven by the child table base class, which
 * reaches this code through the overridden methods. The platform travels as its enumeration
 * number, and reading turns it back or throws.
 */
#include "modules/produto/repositories/prod_preco_plataforma_repository_local.h"

#include "modules/produto/repositories/prod_preco_plataforma_schema.h"
#include "shared/sqflite/table_schema.h"

void ProdPrecoPlataformaRepositoryLocal::create(Batch& batch) const { prodPrecoPlataformaTable().create(batch); }

// Needs the produto table to exist already, because one of the triggers is attached to it.
void ProdPrecoPlataformaRepositoryLocal::createTrigger(Batch& batch) { createProdPrecoPlataformaTriggers(batch); }

ColumnValues ProdPrecoPlataformaRepositoryLocal::toMap(const ProdPrecoPlataformaDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // The number itself is stored and the triggers compare it with 0, 1 and 2, so renumbering the
    // enumeration would change the meaning of saved rows.
    m.push_back({QStringLiteral("plataforma_venda"), static_cast<int>(r.plataformaVenda)});
    m.push_back({QStringLiteral("preco_venda"), r.precoVenda});
    m.push_back({QStringLiteral("id_produto"), repo_detail::idVariant(r.idProduto)});
    return m;
}

ProdPrecoPlataformaDto ProdPrecoPlataformaRepositoryLocal::fromMap(const Row& row) const
{
    ProdPrecoPlataformaDto p;
    p.base = baseFromMap(row);
    // NULL goes to the lookup as nullopt, which keeps it apart from platform number 0.
    const std::optional<EnumPlataformaVenda> plataforma =
        plataformaVendaByValue(row.isNull(u"plataforma_venda") ? std::nullopt
                                                               : std::optional<qint64>(row.integer(u"plataforma_venda")));
    if (!plataforma) throw ErroEnumException(QStringLiteral("EnumPlataformaVenda"), row.text(u"plataforma_venda"));
    p.plataformaVenda = *plataforma;
    p.precoVenda = row.real(u"preco_venda", 0);
    p.idProduto = row.optText(u"id_produto");
    return p;
}

ProdPrecoPlataformaRepositoryLocal::ProdPrecoPlataformaRepositoryLocal() = default;
ProdPrecoPlataformaRepositoryLocal::~ProdPrecoPlataformaRepositoryLocal() = default;

// The header declares these instantiations extern, so their code has to be generated here; without
// these lines the program would not link.
template class BaseRepositoryLocal<ProdPrecoPlataformaDto>;
template class ChildTableRepositoryLocal<ProdPrecoPlataformaDto, ProdutoDto>;
