#pragma once

#include <functional>

#include "shared/components/dialogs/modal_route.h"

class QPushButton;

// The grid's side menu, a drawer at the right edge: "Menu", full screen, close, and the
// "Atendimento" group. An entry without an action is not shown.
class MenuLateralMesaComandaWidget : public ModalRoute {
    Q_OBJECT
public:
    struct Acoes {
        std::function<void()> novoAtendimentoAvulso;
        // Only while the screen may close several tabs (tabs mode, admin, cashier or nobody).
        std::function<void()> finalizarAtendimentos;
    };
    MenuLateralMesaComandaWidget(QWidget* context, Acoes acoes);

    QPushButton* novoAtendimentoAvulso() const { return avulso_; }
    QPushButton* finalizarAtendimentos() const { return finalizar_; }

private:
    QPushButton* avulso_ = nullptr;
    QPushButton* finalizar_ = nullptr;
};
