/*
 * Declares the item list and the page that hosts it twice, once per layout. The list draws the
 * controller's entry and reports clicks as signals, leaving the actions to the page; it also
 * implements the scroll interface through which the controller reaches the end of the visible
 * list. The page decides by its width which list is active and, as a pop guard, whether it may be
 * left.
 */
#pragma once

#include <memory>
#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/adicionar_item_entrada_manual_widget.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_cadastro_controller.h"
#include "shared/module/router.h"
#include "shared/stores/observable.h"

class AppBarWidget;
class ButtonAddItemWidget;
class ButtonWidget;
class LoadWidget;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The item list of the registration page: the supplier, the products, the total and the way
// on to the cost management. The narrow layout adds "Adicionar produto".
class ListagemItensEntradaManualWidget : public QWidget, public IEntradaItensScroll {
    Q_OBJECT
public:
    ListagemItensEntradaManualWidget(std::shared_ptr<EntradaManualCadastroController> controller, bool mostrarAdicionar,
                                     QWidget* parent = nullptr);
    ~ListagemItensEntradaManualWidget() override;

    bool attached() const override;
    void animateToEnd(int durationMs) override;

    QPushButton* fornecedorButton() const { return fornecedorButton_; }
    QLabel* fornecedorLabel() const { return fornecedor_; }
    // Null in the list built without mostrarAdicionar, so check it before use.
    ButtonAddItemWidget* adicionarButton() const { return adicionar_; }
    ButtonWidget* gerenciaCustosButton() const { return gerencia_; }
    QLabel* totalLabel() const { return total_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Item rows shown (0 while the empty view shows).
    int linhas() const;
    // The row at position i, or nullptr when there is none; valid until the next redraw.
    QWidget* linha(int i) const;

signals:
    void fornecedorPressed();
    void adicionarPressed();
    void gerenciaCustosPressed();

private:
    void mostrar();

    std::shared_ptr<EntradaManualCadastroController> controller_;
    QPushButton* fornecedorButton_ = nullptr;
    QLabel* fornecedor_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* itens_ = nullptr;
    ButtonAddItemWidget* adicionar_ = nullptr;
    QLabel* total_ = nullptr;
    ButtonWidget* gerencia_ = nullptr;
    struct Tick {};
    // Its functions use the controller and the widgets above through raw pointers. Declared last,
    // it is destroyed first and can't fire into a half-destroyed list.
    std::unique_ptr<Reaction<Tick>> reaction_;
};

// "Entrada manual": a new manual entry, or a stored one with "Excluir entrada". Wider than 720
// the item list stands beside the embedded item panel; narrower, the panel opens full screen.
class EntradaManualCadastroPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    static constexpr int kLarguraMinimaLado = 720;

    EntradaManualCadastroPage(std::shared_ptr<EntradaManualCadastroController> controller, std::optional<QString> idEntrada,
                              AdicionarItemEntradaManualWidget::CadastrarProduto cadastrar, QWidget* parent = nullptr);
    ~EntradaManualCadastroPage() override;

    // False means "not now": the page may still close itself once the user agrees to discard the
    // changes.
    bool podeSair() override;
    bool largo() const { return largo_; }
    QToolButton* excluirButton() const { return excluir_; }
    ListagemItensEntradaManualWidget* listagem() const;
    // Exists in the narrow layout as well, where it is merely hidden with the wide one.
    AdicionarItemEntradaManualWidget* painel() const { return painel_; }
    LoadWidget* loadWidget() const { return loading_; }

    QCoro::Task<void> gerenciaCustos();
    QCoro::Task<void> escolherFornecedor();
    QCoro::Task<void> excluir();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void escolherLayout();
    void fechar();
    QCoro::Task<void> sair();

    std::shared_ptr<EntradaManualCadastroController> controller_;
    // Handed to the controller's load() when the page is first shown.
    std::optional<QString> idEntrada_;
    AdicionarItemEntradaManualWidget::CadastrarProduto cadastrar_;
    QToolButton* excluir_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QWidget* largoWidget_ = nullptr;
    ListagemItensEntradaManualWidget* listaLarga_ = nullptr;
    ListagemItensEntradaManualWidget* listaEstreita_ = nullptr;
    AdicionarItemEntradaManualWidget* painel_ = nullptr;
    LoadWidget* loading_ = nullptr;
    std::unique_ptr<Reaction<bool>> loadingReaction_;
    struct Tick {};
    std::unique_ptr<Reaction<Tick>> entradaReaction_;
    // Recomputed from the width on each show and resize; listagem() depends on it.
    bool largo_ = false;
    // Set on the first show and never reset, so the entry loads once per page.
    bool aberta_ = false;
    // Once true, podeSair() lets the page go whatever has changed.
    bool podeFechar_ = false;
    // True while the discard question is open.
    bool saindo_ = false;
};
