/*
 * Holds the city picked in a lookup field and derives its id from it. select opens the search
 * route, waits for the chosen record, wraps it in a fresh store and hands it to set, which
 * replaces the city inside an action.
 */
#include "modules/cidade/components/cidade_busca_controller.h"

#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"

namespace components {

CidadeBuscaController::CidadeBuscaController()
    : id([this]() -> std::optional<QString> {
          // With no city chosen the id is absent, as it is for a city whose record has no id.
          const auto& c = cidade();
          return c ? c->base.id : std::nullopt;
      })
{
}

void CidadeBuscaController::set(std::shared_ptr<CidadeStore> value)
{
    action([&] { cidade = std::move(value); });
}

QCoro::Task<void> CidadeBuscaController::select(QString pesquisa)
{
    QVariantMap semArgumentos;
    // The "buscar" route reads this key as its initial search; when nothing was typed the key is
    // left out.
    if (!pesquisa.isEmpty()) semArgumentos.insert(QStringLiteral("pesquisa"), pesquisa);
    const QString path = Routing()
                             .module(QStringLiteral("configuracoes"))
                             .page(QStringLiteral("cidade"))
                             .page(QStringLiteral("buscar"))
                             .to();
    const std::optional<CidadeDto> escolhida = co_await BuscaRota::selecionar<CidadeDto>(path, semArgumentos);
    // Coming back without a choice keeps the city already in the field.
    if (!escolhida) co_return;
    auto store = std::make_shared<CidadeStore>();
    store->fromDto(escolhida);
    set(store);
}

QString CidadeBuscaController::toString() const
{
    const auto& c = cidade();
    return QStringLiteral("_CidadeBuscaControllerBase.cidade: %1\n_CidadeBuscaControllerBase.id: %2\n")
        .arg(c ? c->display().value_or(QStringLiteral("null")) : QStringLiteral("null"),
             id().value_or(QStringLiteral("null")));
}

}  // namespace components
