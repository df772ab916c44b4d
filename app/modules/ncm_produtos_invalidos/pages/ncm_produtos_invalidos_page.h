/*
 * Presents products for NCM correction and exposes its main controls through plain accessors.
 * Saving and editing are coroutines, so they can suspend without blocking the event loop, while
 * podeSair must answer the IPopGuard interface at once with a bool. The page shares ownership of
 * the controller, and its child widgets are held as non-owning raw pointers.
 */
#pragma once

#include <memory>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/module/router.h"

class NcmProdutosInvalidosController;
class NenhumRegistroWidget;
class QCheckBox;
class QListWidget;
class QStackedWidget;
class QToolButton;
class SearchBarWidget;
template <typename T>
class Reactions;

// "Verificação de NCM": the products whose NCM the table does not know, a new code for the
// selected ones, and the save.
class NcmProdutosInvalidosPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    explicit NcmProdutosInvalidosPage(std::shared_ptr<NcmProdutosInvalidosController> controller, QWidget* parent = nullptr);
    // Must be defined where Reactions is complete: this header only forward-declares it, and
    // destroying reacoes_ through unique_ptr needs the full type.
    ~NcmProdutosInvalidosPage() override;

    NcmProdutosInvalidosController* controller() const { return controller_.get(); }
    SearchBarWidget* searchBar() const { return bar_; }
    QToolButton* salvarButton() const { return salvar_; }
    QCheckBox* selecionarTodos() const { return todos_; }
    QListWidget* lista() const { return lista_; }
    QToolButton* editarButton() const { return editar_; }
    // "loading", "rows" or "empty".
    QString estado() const;

    QCoro::Task<void> salvarDaBarra();
    QCoro::Task<void> editarSelecionados();
    bool podeSair() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void recarregar();
    void reconstruir();
    void atualizarLinhas();
    void atualizarEstado();
    QCoro::Task<void> sair();

    std::shared_ptr<NcmProdutosInvalidosController> controller_;
    // The raw pointers from here to editar_ have no default initializer, so the constructor has to
    // set them before an accessor is used.
    SearchBarWidget* bar_;
    QToolButton* salvar_;
    QStackedWidget* corpo_;
    QWidget* carregando_;
    QWidget* listaPane_;
    NenhumRegistroWidget* vazio_;
    QCheckBox* todos_;
    QListWidget* lista_;
    QToolButton* editar_;
    std::unique_ptr<Reactions<QString>> reacoes_;
    bool aberta_ = false;
    bool saindo_ = false;
};
