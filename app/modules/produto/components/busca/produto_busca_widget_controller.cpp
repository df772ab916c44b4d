/*
 * Keeps a group and a subgroup consistent with each other and opens the search pages they are
 * chosen on. A selection awaits the page, and a record that comes back is passed to setGrupo or
 * setSubgrupo, where the link between the two is enforced. Writing the observables directly
 * bypasses that link, so changes should go through the setters. The page functions hold no state
 * and can be used without the controller.
 */
#include "modules/produto/components/busca/produto_busca_widget_controller.h"

#include <QVariantList>

#include "modules/produto/stores/prod_unidade_store.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"

namespace {
// A missing store and a store without an id both give nullopt, so they compare as equal.
template <typename S>
std::optional<QString> idOf(const std::shared_ptr<S>& store)
{
    return store ? store->base.id : std::nullopt;
}
}  // namespace

ProdutoBuscaWidgetController::ProdutoBuscaWidgetController(Injector& injector)
    : service_(injector.get<IProdGrupoService>())
{
}

QCoro::Task<void> ProdutoBuscaWidgetController::setGrupo(std::shared_ptr<ProdGrupoStore> value)
{
    action([&] {
        // The ids are compared before value is moved from and the old group is overwritten.
        // Choosing group "1" again, even as a new store object, keeps the subgroup; choosing "2",
        // or clearing group "1", drops it.
        if (idOf(grupo()) != idOf(value)) subgrupo = nullptr;
        grupo = std::move(value);
    });
    co_return;
}

QCoro::Task<void> ProdutoBuscaWidgetController::setSubgrupo(std::shared_ptr<ProdSubgrupoStore> value)
{
    // A null subgroup, or one that names no group, skips the lookup and leaves the group alone.
    // With group "1" chosen and a subgroup of group "2" coming in, group "2" is read and set
    // first. If the read throws, neither observable has changed.
    if (value && value->idProdGrupo && value->idProdGrupo != idOf(grupo())) {
        const std::optional<ProdGrupoDto> dono = service_->getById(value->idProdGrupo);
        // A group that no longer exists leaves the current one as it is.
        if (dono) {
            auto store = ProdGrupoStoreFactory::fromDto(*dono);
            co_await setGrupo(store);
        }
    }
    // This has to follow setGrupo, which clears the subgroup when the group changes and would
    // otherwise wipe the one just set.
    action([&] { subgrupo = std::move(value); });
}

QCoro::Task<std::shared_ptr<ProdGrupoStore>> ProdutoBusca::buscarGrupo()
{
    // The arguments and the path are locals of the coroutine, so they outlive the wait for the
    // page to close.
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("prod_grupo")).page(QStringLiteral("buscar")).to();
    const std::optional<ProdGrupoDto> escolhido = co_await BuscaRota::selecionar<ProdGrupoDto>(path, semArgumentos);
    co_return escolhido ? ProdGrupoStoreFactory::fromDto(*escolhido) : nullptr;
}

QCoro::Task<std::shared_ptr<ProdUnidadeStore>> ProdutoBusca::buscarUnidade()
{
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("prod_unidade")).page(QStringLiteral("buscar")).to();
    const std::optional<ProdUnidadeDto> escolhida = co_await BuscaRota::selecionar<ProdUnidadeDto>(path, semArgumentos);
    co_return escolhida ? ProdUnidadeStoreFactory::fromDto(*escolhida) : nullptr;
}

QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> ProdutoBusca::buscarSubgrupo(std::shared_ptr<ProdGrupoStore> grupo,
                                                                             std::shared_ptr<IProdGrupoService> service)
{
    // The subgroup page lists the subgroups of the group it is given, with the group service.
    const QVariantList lista{grupo ? QVariant::fromValue(grupo->toDto()) : QVariant(), QVariant::fromValue(service)};
    const QVariantMap argumentos{{QStringLiteral("arguments"), lista}};
    const QString path = Routing().module(QStringLiteral("produto")).page(QStringLiteral("buscar_subgrupo")).to();
    const std::optional<ProdSubgrupoDto> escolhido = co_await BuscaRota::selecionar<ProdSubgrupoDto>(path, argumentos);
    co_return escolhido ? ProdSubgrupoStoreFactory::fromDto(*escolhido) : nullptr;
}

QCoro::Task<std::shared_ptr<ProdGrupoStore>> ProdutoBuscaWidgetController::selecionarGrupo()
{
    auto buscando = ProdutoBusca::buscarGrupo();
    std::shared_ptr<ProdGrupoStore> store = co_await std::move(buscando);
    // Closing the search without a choice keeps the current group; only the clear action passes
    // null to setGrupo.
    if (store) co_await setGrupo(store);
    co_return store;
}

QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> ProdutoBuscaWidgetController::selecionarSubgrupo()
{
    auto buscando = ProdutoBusca::buscarSubgrupo(grupo(), service_);
    std::shared_ptr<ProdSubgrupoStore> store = co_await std::move(buscando);
    // The page was opened with the group held at that time; setSubgrupo compares with the group
    // held now, so a change made during the wait is taken into account.
    if (store) co_await setSubgrupo(store);
    co_return store;
}

QString ProdutoBuscaWidgetController::toString() const
{
    const auto& g = grupo();
    const auto& s = subgrupo();
    // The two-argument form of arg fills both places in one pass, so a "%2" inside a group
    // description is not replaced. A store without a description prints as empty, a missing store
    // as "null".
    return QStringLiteral("_ProdutoBuscaWidgetControllerBase.grupo: %1\n_ProdutoBuscaWidgetControllerBase.subgrupo: %2\n")
        .arg(g ? g->descricao().value_or(QString()) : QStringLiteral("null"),
             s ? s->descricao().value_or(QString()) : QStringLiteral("null"));
}
