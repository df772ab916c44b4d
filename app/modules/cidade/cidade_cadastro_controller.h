/*
 * Declares the controller that holds the city being edited, saves or deletes it and closes the
 * page through `ui`.
 */
#pragma once

#include <functional>
#include <memory>

#include "modules/cidade/cidade_service.h"
#include "modules/cidade/cidade_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

class CidadeBuscaController;
class IPageUi;

// The city form: saves even an unchanged city, tells the open list and closes.
class CidadeCadastroController : public IFormController {
public:
    CidadeCadastroController(std::shared_ptr<CidadeService> service, std::shared_ptr<CidadeBuscaController> lista,
                             std::function<bool()> operadorAdmin = {});

    // The page puts a filled store here when editing; the empty default serves a new city. Saving
    // replaces the object, so read it through this member instead of keeping a pointer.
    std::shared_ptr<CidadeStore> cidade = std::make_shared<CidadeStore>();
    // Set by the page; while null, saving and deleting work but close nothing.
    std::shared_ptr<IPageUi> ui;

    // Nothing to fetch: the page hands the record over.
    QCoro::Task<void> load() override { co_return; }
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    // The creation time doubles as the sign that the city is already stored, and save() relies on
    // it too.
    bool canDelete() const override { return cidade->base.dataHoraCriado.has_value(); }

private:
    std::shared_ptr<CidadeService> service_;
    std::shared_ptr<CidadeBuscaController> lista_;
    std::function<bool()> operadorAdmin_;
};
