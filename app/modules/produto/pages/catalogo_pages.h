/*
 * Declares the factory functions for the catalogue's list screens, the form pages for groups and
 * units, and the widget that edits a group's subgroups inside the group form. Each of the three
 * classes shares ownership of its controller through a shared_ptr, so the controller lives at
 * least as long as the widget using it. The operations that may wait, such as the subgroup dialog
 * and the add, edit and remove actions, are QCoro coroutines and can finish after the call has
 * returned.
 */
#pragma once

#include <memory>

#include <QWidget>

#include "modules/produto/controllers/catalogo_cadastro_controllers.h"
#include "modules/produto/controllers/catalogo_list_controllers.h"
#include "shared/components/list/default_list.h"
#include "shared/components/scaffolds/scaffold_form.h"

class QCheckBox;
class QVBoxLayout;
class TextFormField;

namespace catalogo_pages {
QWidget* listaGrupos(std::shared_ptr<ProdGrupoController> controller, bool modoBusca);
QWidget* listaUnidades(std::shared_ptr<ProdUnidadeController> controller, bool modoBusca);
// `info` is the line shown above the items (the lookup's reason).
QWidget* listaProdutos(std::shared_ptr<ProdutoBuscaController> controller, bool modoBusca, bool botaoAdicionar,
                       std::optional<DefaultListInfo> info = std::nullopt);
// "Subgrupos - <grupo>", always a lookup, with its own add button.
QWidget* listaSubgrupos(std::shared_ptr<ProdSubgrupoController> controller);
// The dialog's text, none when cancelled; `validar` gives the field's message.
QCoro::Task<std::optional<QString>> adicionarSubgrupoDialog(QWidget* context, const std::optional<QString>& descricao,
                                                             std::function<std::optional<QString>(const QString&)> validar);
}  // namespace catalogo_pages

// The subgroups of the group form, edited in place.
class ListaSubgrupoWidget : public QWidget {
    Q_OBJECT
public:
    explicit ListaSubgrupoWidget(std::shared_ptr<ProdGrupoCadastroController> controller, QWidget* parent = nullptr);
    void redesenhar();
    QCoro::Task<void> adicionar();
    // The shared_ptr is taken by value, so it is stored in the coroutine and keeps the subgroup
    // alive across a suspension, even if its row is dropped meanwhile.
    QCoro::Task<void> editar(std::shared_ptr<ProdSubgrupoStore> subgrupo);
    QCoro::Task<void> remover(std::shared_ptr<ProdSubgrupoStore> subgrupo);

private:
    std::shared_ptr<ProdGrupoCadastroController> c_;
    QVBoxLayout* linhas_;
    // Declared last so that it is destroyed first, before c_ is released and before the base class
    // deletes the child widgets.
    std::unique_ptr<Reaction<size_t>> reacao_;
};

class ProdGrupoCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    ProdGrupoCadastroPage(std::shared_ptr<ProdGrupoCadastroController> controller, std::optional<ProdGrupoDto> grupo,
                          QWidget* parent = nullptr);
    ListaSubgrupoWidget* subgrupos() const { return lista_; }

private:
    std::shared_ptr<ProdGrupoCadastroController> c_;
    ListaSubgrupoWidget* lista_;
};

class ProdUnidadeCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    ProdUnidadeCadastroPage(std::shared_ptr<ProdUnidadeCadastroController> controller, std::optional<ProdUnidadeDto> unidade,
                            QWidget* parent = nullptr);
    QCheckBox* pesarNoCaixa() const { return pesar_; }

private:
    void atualizarSwitch();
    std::shared_ptr<ProdUnidadeCadastroController> c_;
    QCheckBox* pesar_;
    // As in ListaSubgrupoWidget, its place after the other members makes the reaction end before
    // they do.
    std::unique_ptr<Reaction<int>> reacao_;
};
