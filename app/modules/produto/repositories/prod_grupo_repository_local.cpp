#include "modules/produto/repositories/prod_grupo_repository_local.h"

#include "modules/produto/repositories/prod_grupo_schema.h"
#include "modules/produto/repositories/prod_subgrupo_schema.h"

namespace {
QVariant grupoText(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }
bool grupoVazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }
}  // namespace

void ProdSubgrupoRepositoryLocal::create(Batch& batch) const { prodSubgrupoTable().create(batch); }

ColumnValues ProdSubgrupoRepositoryLocal::toMap(const ProdSubgrupoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_prod_grupo"), grupoText(r.idProdGrupo)});
    m.push_back({QStringLiteral("descricao"), grupoText(r.descricao)});
    m.push_back({QStringLiteral("id_prod_subgrupo_ifood"), grupoText(r.idSubgrupoIFood)});
    m.push_back({QStringLiteral("id_item_pizza_ifood"), grupoText(r.idItemPizzaIFood)});
    m.push_back({QStringLiteral("id_item_product_pizza_ifood"), grupoText(r.idItemProductPizzaIFood)});
    m.push_back({QStringLiteral("id_grupo_opcoes_tamanhos_pizza_ifood"), grupoText(r.idGrupoOpcoesTamanhosPizzaIFood)});
    m.push_back({QStringLiteral("id_grupo_opcoes_massas_pizza_ifood"), grupoText(r.idGrupoOpcoesMassasPizzaIFood)});
    m.push_back({QStringLiteral("id_grupo_opcoes_bordas_pizza_ifood"), grupoText(r.idGrupoOpcoesBordasPizzaIFood)});
    m.push_back({QStringLiteral("id_grupo_opcoes_sabores_pizza_ifood"), grupoText(r.idGrupoOpcoesSaboresPizzaIFood)});
    return m;
}

ProdSubgrupoDto ProdSubgrupoRepositoryLocal::fromMap(const Row& row) const
{
    ProdSubgrupoDto s;
    s.base = baseFromMap(row);
    s.idProdGrupo = row.optText(u"id_prod_grupo");
    s.descricao = row.optText(u"descricao");
    s.idSubgrupoIFood = row.optText(u"id_prod_subgrupo_ifood");
    s.idItemPizzaIFood = row.optText(u"id_item_pizza_ifood");
    s.idItemProductPizzaIFood = row.optText(u"id_item_product_pizza_ifood");
    s.idGrupoOpcoesTamanhosPizzaIFood = row.optText(u"id_grupo_opcoes_tamanhos_pizza_ifood");
    s.idGrupoOpcoesMassasPizzaIFood = row.optText(u"id_grupo_opcoes_massas_pizza_ifood");
    s.idGrupoOpcoesBordasPizzaIFood = row.optText(u"id_grupo_opcoes_bordas_pizza_ifood");
    s.idGrupoOpcoesSaboresPizzaIFood = row.optText(u"id_grupo_opcoes_sabores_pizza_ifood");
    return s;
}

void ProdSubgrupoRepositoryLocal::validate(const ProdSubgrupoDto& r, bool) const
{
    if (grupoVazio(r.descricao)) throw AppException(QStringLiteral("Campo descrição é obrigatório"));
}

ProdGrupoRepositoryLocal::ProdGrupoRepositoryLocal() { children_.push_back(std::make_shared<ProdSubgrupoRepositoryLocal>()); }

void ProdGrupoRepositoryLocal::create(Batch& batch) const { prodGrupoTable().create(batch); }

ColumnValues ProdGrupoRepositoryLocal::toMap(const ProdGrupoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("descricao"), grupoText(r.descricao)});
    m.push_back({QStringLiteral("id_prod_grupo_ifood"), grupoText(r.idProdGrupoIFood)});
    return m;
}

ProdGrupoDto ProdGrupoRepositoryLocal::fromMap(const Row& row) const
{
    ProdGrupoDto g;
    g.base = baseFromMap(row);
    g.descricao = row.optText(u"descricao");
    g.idProdGrupoIFood = row.optText(u"id_prod_grupo_ifood");
    return g;
}

void ProdGrupoRepositoryLocal::validate(const ProdGrupoDto& r, bool) const
{
    if (grupoVazio(r.descricao)) throw AppException(QStringLiteral("Campo descrição é obrigatório"));
    // Deleted subgroups count: a group is never left without any row below it.
    if (r.prodSubgrupos.empty() && !r.base.isDeleted())
        throw AppException(QStringLiteral("Adicione pelo menos um subgrupo."));
}

std::vector<ProdGrupoDto> ProdGrupoRepositoryLocal::getFull(const QueryOptions& options,
                                                            const std::function<bool(const ProdGrupoDto&)>& test) const
{
    return queryWithChildren(options, test);
}

std::vector<ProdGrupoDto> ProdGrupoRepositoryLocal::getAtivos() const { return getAll(); }
