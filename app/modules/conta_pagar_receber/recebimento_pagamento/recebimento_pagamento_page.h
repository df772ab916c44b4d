/*
 * Declares the settlement page and the row widget it repeats for the listed instalments. The page
 * keeps no selection of its own: the controller holds it, and the widgets are rebuilt from there.
 * It also guards its own exit, refusing a pop until sair() or confirmar() has decided to close.
 */
#pragma once

#include <functional>
#include <memory>

#include <QVariant>
#include <QWidget>

#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_controller.h"
#include "shared/module/router.h"

class ButtonWidget;
class LoadWidget;
class QCheckBox;
class QLabel;
class QVBoxLayout;

// One instalment: its document with the "Vencido" badge, its dates and its net value.
class RecebimentoPagamentoWidget : public QWidget {
    Q_OBJECT
public:
    // Shared by the page's header and the rows; changing it in one place keeps both aligned.
    static constexpr int kLarguraData = 110;
    RecebimentoPagamentoWidget(const RecebimentoPagamentoStore& recebimento, bool exibirDataEmissao, QWidget* parent = nullptr);
};

// "Recebimentos": picks which open instalments the sale pays off.
class RecebimentoPagamentoPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    struct Options {
        std::optional<RecebimentoPagamentoParent> parent;
        // Closing: the chosen settlements, or nothing. By default the page pops itself off `router`.
        std::function<void(const QVariant&)> fechar;
        // Weak, so an open page does not keep the router alive.
        std::weak_ptr<Router> router;
    };
    RecebimentoPagamentoPage(std::shared_ptr<RecebimentoPagamentoController> controller, Options options,
                             QWidget* parent = nullptr);
    ~RecebimentoPagamentoPage() override;

    RecebimentoPagamentoController& controller() { return *controller_; }
    ButtonWidget* confirmarButton() const { return confirmar_; }
    // Null while the empty message is shown, and replaced at each redraw, so callers should not
    // store it.
    QCheckBox* selecionarTodosCheck() const { return todos_; }
    QList<QCheckBox*> linhas() const { return linhas_; }

    bool podeSair() override;
    QCoro::Task<void> sair();
    QCoro::Task<void> confirmar();

private:
    void redesenharLista();
    void redesenharTotais();
    void fechar(const QVariant& resultado);

    std::shared_ptr<RecebimentoPagamentoController> controller_;
    Options options_;
    // Declared after controller_, hence destroyed before it.
    std::unique_ptr<Reaction<QString>> reacao_;
    QVBoxLayout* lista_ = nullptr;
    QCheckBox* todos_ = nullptr;
    QList<QCheckBox*> linhas_;
    QLabel* subtotal_ = nullptr;
    QLabel* juros_ = nullptr;
    QLabel* multa_ = nullptr;
    QLabel* total_ = nullptr;
    ButtonWidget* confirmar_ = nullptr;
    LoadWidget* load_ = nullptr;
    // True once leaving is decided; podeSair() then agrees without asking.
    bool saindo_ = false;
};
