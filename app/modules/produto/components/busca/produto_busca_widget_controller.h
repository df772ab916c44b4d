#pragma once

#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/produto/services/i_prod_grupo_service.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "shared/module/injector.h"
#include "shared/stores/observable.h"

class ProdUnidadeStore;

// The group and subgroup searches, for the filters and the product form alike: the chosen
// record as a store, or null when the search closed without a choice.
namespace ProdutoBusca {
QCoro::Task<std::shared_ptr<ProdGrupoStore>> buscarGrupo();
QCoro::Task<std::shared_ptr<ProdUnidadeStore>> buscarUnidade();
// The subgroup page lists the subgroups of `grupo`, read with `service`.
QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> buscarSubgrupo(std::shared_ptr<ProdGrupoStore> grupo,
                                                               std::shared_ptr<IProdGrupoService> service);
}  // namespace ProdutoBusca

// The group and subgroup chosen in a report filter. The two are linked: another group drops the
// subgroup, and a subgroup of another group brings its own group along.
class ProdutoBuscaWidgetController {
public:
    explicit ProdutoBuscaWidgetController(Injector& injector = Injector::instance());

    Observable<std::shared_ptr<ProdGrupoStore>> grupo;
    Observable<std::shared_ptr<ProdSubgrupoStore>> subgrupo;

    QCoro::Task<void> setGrupo(std::shared_ptr<ProdGrupoStore> value);
    QCoro::Task<void> setSubgrupo(std::shared_ptr<ProdSubgrupoStore> value);
    // The chosen store, or null when the search closed without a choice.
    QCoro::Task<std::shared_ptr<ProdGrupoStore>> selecionarGrupo();
    QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> selecionarSubgrupo();
    QString toString() const;

private:
    std::shared_ptr<IProdGrupoService> service_;
};
