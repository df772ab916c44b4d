/*
 * Form controllers for product groups and units. Each holds the record being edited as an
 * observable store, starts with a new one, and replaces it with the stored version after `save()`.
 * A caller that edits an existing record assigns the store before use, since `load()` fetches
 * nothing. The list controller and `ui` are optional: when set, they are told of the change and
 * closed once the service has succeeded.
 */
#pragma once

#include <functional>
#include <memory>

#include "modules/produto/controllers/catalogo_list_controllers.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/prod_unidade_store.h"
#include "shared/classes/page_ui.h"
#include "shared/components/scaffolds/scaffold_form.h"

class Transaction;

// The group form: the group with its subgroups, added, renamed and removed in place and stored
// together.
class ProdGrupoCadastroController : public IFormController {
public:
    using FilaIFood = std::function<void(const QString& entidade, const QString& id, Transaction* txn)>;
    // With the default, empty `filaIFood`, saving and deleting skip the iFood checks altogether.
    ProdGrupoCadastroController(std::shared_ptr<ProdGrupoService> service, std::shared_ptr<ProdGrupoController> lista,
                                std::shared_ptr<ProdutoRepositoryLocal> produtos, FilaIFood filaIFood = {});

    // `save()` puts a new store object here, so a pointer taken earlier no longer refers to the
    // form's group.
    Observable<std::shared_ptr<ProdGrupoStore>> grupo;
    std::shared_ptr<IPageUi> ui;

    QCoro::Task<void> load() override { co_return; }
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    // The creation time tells a stored group from a new one, which has nothing to delete.
    bool canDelete() const override { return grupo.peek()->base.dataHoraCriado.has_value(); }

    void adicionarSubgrupo(std::shared_ptr<ProdSubgrupoStore> subgrupo);
    // Refused while a live product belongs to the subgroup.
    QCoro::Task<void> removerSubgrupo(std::shared_ptr<ProdSubgrupoStore> subgrupo);
    // `original` is the name being edited, none when adding.
    void validaDescricaoSubgrupo(const std::optional<QString>& descricao, const std::optional<QString>& original = {}) const;
    // Returns the message for a form field, or none when the name is acceptable; a blank name is
    // an error here.
    std::optional<QString> erroDescricaoSubgrupo(const QString& descricao, const std::optional<QString>& original) const;

    // Whether the marketplace must hear of the group or subgroup.
    bool deveSincronizarGrupoComIFood(const ProdGrupoDto& g) const;
    bool deveSincronizarSubgrupoComIFood(const ProdSubgrupoDto& s) const;

private:
    std::shared_ptr<ProdGrupoService> service_;
    std::shared_ptr<ProdGrupoController> lista_;
    // May be null: then no product can block the removal of a subgroup.
    std::shared_ptr<ProdutoRepositoryLocal> produtos_;
    FilaIFood filaIFood_;
};

// The unit form. It follows the same save and delete path as the group form, without the subgroup
// and iFood steps.
class ProdUnidadeCadastroController : public IFormController {
public:
    ProdUnidadeCadastroController(std::shared_ptr<ProdUnidadeService> service, std::shared_ptr<ProdUnidadeController> lista)
        : service_(std::move(service)), lista_(std::move(lista))
    {
        unidade = ProdUnidadeStoreFactory::novo();
    }

    Observable<std::shared_ptr<ProdUnidadeStore>> unidade;
    std::shared_ptr<IPageUi> ui;

    QCoro::Task<void> load() override { co_return; }
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return unidade.peek()->base.dataHoraCriado.has_value(); }

private:
    std::shared_ptr<ProdUnidadeService> service_;
    std::shared_ptr<ProdUnidadeController> lista_;
};
