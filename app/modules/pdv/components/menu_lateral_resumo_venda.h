#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFrame>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_controller.h"

class QPushButton;
class QVBoxLayout;
template <typename T>
class Reaction;

// What the menu asks of the page it sits on (the sale summary page).
class IMenuResumoVendaPagina : public IPdvVendaResumoUi {
public:
    virtual QWidget* widgetPagina() = 0;
    virtual void fecharDrawer() = 0;
    // Back to the sales list after a deletion; empty when there is none.
    virtual std::function<void()> voltarBusca() const = 0;
    // The NF-e settings page, completing when it is closed; empty when there is none.
    virtual std::function<QCoro::Task<void>()> abrirNfeConfig() const = 0;
};

// "Menu" of the sale summary: the ten entries with their rules, rebuilt whenever the store
// values they read change. As the drawer it has a close button.
class MenuLateraResumoVendaSelecionadaWidget : public QFrame {
    Q_OBJECT
public:
    MenuLateraResumoVendaSelecionadaWidget(std::shared_ptr<PdvVendaResumoController> controller, bool drawer, IMenuResumoVendaPagina* page,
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
    // The page, while its widget lives.
    class PaginaViva {
    public:
        PaginaViva() = default;
        explicit PaginaViva(IMenuResumoVendaPagina* p) : widget_(p ? p->widgetPagina() : nullptr), pagina_(p) {}
        explicit operator bool() const { return !widget_.isNull(); }
        IMenuResumoVendaPagina* operator->() const { return pagina_; }
        IMenuResumoVendaPagina& operator*() const { return *pagina_; }
        operator QWidget*() const { return widget_.data(); }  // NOLINT: a parent for the dialogs

    private:
        QPointer<QWidget> widget_;
        IMenuResumoVendaPagina* pagina_ = nullptr;
    };
    PaginaViva page_;
    QVBoxLayout* entradas_;
    QPushButton* fechar_ = nullptr;
    std::vector<std::pair<ItemMenuResumoVenda::Acao, QPushButton*>> botoes_;
    std::unique_ptr<Reaction<QString>> reacao_;
};
