#pragma once

#include <memory>
#include <vector>

#include <QFrame>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_controller.h"

class PdvVendaResumoPage;
class QPushButton;
class QVBoxLayout;
template <typename T>
class Reaction;

// "Menu" of the sale summary: the ten entries with their rules, rebuilt whenever the store
// values they read change. As the drawer it has a close button.
class MenuLateraResumoVendaSelecionadaWidget : public QFrame {
    Q_OBJECT
public:
    MenuLateraResumoVendaSelecionadaWidget(std::shared_ptr<PdvVendaResumoController> controller, bool drawer, PdvVendaResumoPage* page,
                                           QWidget* parent = nullptr);
    ~MenuLateraResumoVendaSelecionadaWidget() override;

    bool isDrawer() const { return drawer_; }
    // The entry's button (null for the divider or an invisible entry).
    QPushButton* botao(ItemMenuResumoVenda::Acao acao) const;
    QPushButton* botaoFechar() const { return fechar_; }
    QCoro::Task<void> executar(ItemMenuResumoVenda::Acao acao);

private:
    void reconstruir();
    QCoro::Task<void> emitirSubstituta();

    std::shared_ptr<PdvVendaResumoController> controller_;
    bool drawer_;
    QPointer<PdvVendaResumoPage> page_;
    QVBoxLayout* entradas_;
    QPushButton* fechar_ = nullptr;
    std::vector<std::pair<ItemMenuResumoVenda::Acao, QPushButton*>> botoes_;
    std::unique_ptr<Reaction<QString>> reacao_;
};
