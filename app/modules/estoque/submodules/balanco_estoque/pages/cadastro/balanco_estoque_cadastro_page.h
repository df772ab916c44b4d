#pragma once

#include <functional>
#include <memory>

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/module/router.h"

class BalancoEstoqueCadastroController;
class BalancoEstoqueStore;
class ButtonWidget;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
template <typename T>
class Reaction;

// The counted products of the count being edited: its groups, one row per item with its
// quantity and a remove button, and "Continuar" towards the uncounted products or the differences.
class ListagemItensBalancoEstoqueWidget : public QWidget {
    Q_OBJECT
public:
    ListagemItensBalancoEstoqueWidget(std::shared_ptr<BalancoEstoqueCadastroController> controller, bool exibirBotaoAdicionar,
                                      std::function<void()> adicionar, std::function<void()> continuar, QWidget* parent = nullptr);
    ~ListagemItensBalancoEstoqueWidget() override;

    ButtonWidget* continuarButton() const { return continuar_; }
    QWidget* adicionarButton() const { return adicionar_; }
    int linhas() const;
    QPushButton* alterarGruposButton() const { return alterarGrupos_; }

private:
    void mostrar();
    QCoro::Task<void> alterarGrupos();

    std::shared_ptr<BalancoEstoqueCadastroController> controller_;
    std::function<void()> continuarAcao_;
    QLabel* grupos_ = nullptr;
    QPushButton* alterarGrupos_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* itens_ = nullptr;
    QWidget* adicionar_ = nullptr;
    bool exibirBotaoAdicionar_ = false;
    ButtonWidget* continuar_ = nullptr;
    QWidget* rodape_ = nullptr;
    std::unique_ptr<Reaction<QStringList>> reacao_;
};

// "Balanço de estoque": the editor of one count; two halves (items, entry panel) above 720 px,
// else the items with "Adicionar produto". A finalised count opens the differences instead.
class BalancoEstoqueCadastroPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    // The entry panel, embedded (false) or as its own dialog (true); none: products cannot be
    // added here.
    using Painel = std::function<QWidget*(std::shared_ptr<BalancoEstoqueCadastroController>, bool emDialogo, QWidget* contexto)>;

    BalancoEstoqueCadastroPage(std::shared_ptr<BalancoEstoqueCadastroController> controller, std::shared_ptr<BalancoEstoqueStore> balanco,
                               Painel painel, QWidget* parent = nullptr);
    ~BalancoEstoqueCadastroPage() override;

    static constexpr int kLarguraDuasMetades = 720;

    bool podeSair() override;
    QCoro::Task<void> continuar();
    QCoro::Task<void> excluir();
    QCoro::Task<void> sair();
    bool layoutGrande() const { return grande_; }
    ListagemItensBalancoEstoqueWidget* listagem() const { return listagem_; }
    QToolButton* excluirButton() const { return excluir_; }
    // What the page closes with: the count as last saved here, or nothing.
    QVariant resultado() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> carregar();
    void montar();
    QCoro::Task<void> abrirPainel();

    std::shared_ptr<BalancoEstoqueCadastroController> controller_;
    std::shared_ptr<BalancoEstoqueStore> balancoInicial_;
    Painel painel_;
    QStackedWidget* corpo_ = nullptr;
    QWidget* conteudo_ = nullptr;
    ListagemItensBalancoEstoqueWidget* listagem_ = nullptr;
    QToolButton* excluir_ = nullptr;
    std::unique_ptr<Reaction<int>> status_;
    bool grande_ = false;
    bool montado_ = false;
    bool aberta_ = false;
    bool saindo_ = false;
};
