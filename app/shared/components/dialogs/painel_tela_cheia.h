#pragma once

#include <functional>

#include <QString>

#include "shared/components/dialogs/modal_route.h"

// A panel shown as a page of its own over the whole window: "Fechar" at the left of the title
// bar, one confirming action at its right. The content closes the page with closeWith(true).
class PainelTelaCheia : public ModalRoute {
public:
    struct Opcoes {
        QString nome;        // the page's object name
        QString nomePainel;  // the panel frame's object name
        QString titulo;
        QString textoAcao;
        std::function<void()> acao;
    };
    PainelTelaCheia(QWidget* context, QWidget* conteudo, Opcoes opcoes);
};
