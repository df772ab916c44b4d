#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/module/router.h"

class CardapioIFoodController;
class QCheckBox;
class QListWidget;
class QStackedWidget;
class QToolButton;
class SearchBarWidget;
template <typename T>
class Reactions;

// "Cardápio iFood": which products are sold on iFood, one box each, and the save that offers to
// push the menu at once.
class CardapioIFoodPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    explicit CardapioIFoodPage(std::shared_ptr<CardapioIFoodController> controller, QWidget* parent = nullptr);
    ~CardapioIFoodPage() override;

    CardapioIFoodController* controller() const { return controller_.get(); }
    SearchBarWidget* searchBar() const { return bar_; }
    QToolButton* salvarButton() const { return salvar_; }
    QCheckBox* selecionarTodos() const { return todos_; }
    QListWidget* lista() const { return lista_; }
    bool carregando() const;

    // Saves the flags, asks whether to update iFood, pushes when told to, closes the page.
    QCoro::Task<void> salvarESair();
    bool podeSair() override;

    // "Atualizar o cardápio no iFood?": true only for "ATUALIZAR".
    static QCoro::Task<bool> confirmarSincronizacao(QWidget* context);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reconstruir();
    void atualizarMarcas();
    QCoro::Task<bool> salvar();
    QCoro::Task<void> sair();

    std::shared_ptr<CardapioIFoodController> controller_;
    SearchBarWidget* bar_;
    QToolButton* salvar_;
    QStackedWidget* corpo_;
    QWidget* carregando_;
    QWidget* listaPane_;
    QCheckBox* todos_;
    QListWidget* lista_;
    std::unique_ptr<Reactions<QString>> reacoes_;
    bool aberta_ = false;
    bool saindo_ = false;
    bool preenchendo_ = false;
};
