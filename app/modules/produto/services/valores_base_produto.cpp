/*
 * Fills a new product from a reference record, falling back to defaults read on a worker, and
 * keeps group and subgroup consistent when the group changes. Both functions set the group first
 * and then look for the subgroup among the live ones of the group the product now holds.
 */
#include "modules/produto/services/valores_base_produto.h"

#include "modules/produto/services/i_prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/classes/background.h"

namespace {
// Null, empty and blank text all count as missing.
bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }
}  // namespace

// The parameters are taken by value so that the coroutine frame keeps them alive across the
// co_await.
QCoro::Task<void> ValoresBaseProduto::atribuir(std::shared_ptr<ProdutoStore> p, ProdutoDto base, std::shared_ptr<IProdUnidadeService> unidades,
                                               std::shared_ptr<IProdGrupoService> grupos)
{
    const bool unidadeBase = preenchido(base.prodUnidade->descricao);
    const bool grupoBase = preenchido(base.prodGrupo->descricao);
    struct Padroes {
        std::optional<ProdUnidadeDto> unidade;
        std::optional<ProdGrupoDto> grupo;
    };
    // Reads just what the reference lacks. A null service gives no default, and the product then
    // keeps the unit or group it had.
    auto ler = [unidades, grupos, unidadeBase, grupoBase] {
        return Padroes{!unidadeBase && unidades ? unidades->getUnidadePadrao() : std::nullopt,
                       !grupoBase && grupos ? grupos->getGrupoPadrao() : std::nullopt};
    };
    QCoro::Task<Padroes> lendo = Background::run(ler);
    const Padroes padroes = co_await std::move(lendo);
    if (unidadeBase) p->setProdUnidade(ProdUnidadeStoreFactory::fromDto(*base.prodUnidade));
    else if (padroes.unidade) p->setProdUnidade(ProdUnidadeStoreFactory::fromDto(*padroes.unidade));
    if (grupoBase) p->setProdGrupo(ProdGrupoStoreFactory::fromDto(*base.prodGrupo));
    else if (padroes.grupo) p->setProdGrupo(ProdGrupoStoreFactory::fromDto(*padroes.grupo));
    // With no description here and no live subgroup, or several, the product's subgroup stays as
    // it was.
    if (preenchido(base.prodSubgrupo->descricao)) {
        p->setProdSubgrupo(ProdSubgrupoStoreFactory::fromDto(*base.prodSubgrupo));
    } else if (const auto vivos = p->prodGrupo.peek()->subgrupos(); vivos.size() == 1) {
        p->setProdSubgrupo(vivos.front());
    }
    p->setOrigemMercadoria(&OrigemMercadoriaDto::lista().front());
}

bool ValoresBaseProduto::aplicarGrupo(ProdutoStore& p, std::shared_ptr<ProdGrupoStore> grupo)
{
    // Copied before the move below empties grupo.
    const std::optional<QString> id = grupo->base.id;
    p.setProdGrupo(std::move(grupo));
    // Two null ids compare equal, so a subgroup without a group id fits a group without an id.
    if (p.prodSubgrupo.peek()->idProdGrupo == id) return false;
    const auto vivos = p.prodGrupo.peek()->subgrupos();
    // One live subgroup is taken and the answer is false; none or two give a blank subgroup and
    // true.
    p.setProdSubgrupo(vivos.size() == 1 ? vivos.front() : ProdSubgrupoStoreFactory::novo());
    return vivos.size() != 1;
}
