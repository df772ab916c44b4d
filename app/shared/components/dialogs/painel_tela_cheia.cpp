/*
 * Builds a modal page that covers the window, with a close button and an app bar in one row and
 * the caller's content stretched below. The close button dismisses the route, while the action
 * button just runs the caller's callback and leaves the page open.
 */
#include "shared/components/dialogs/painel_tela_cheia.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/widgets/app_icons.h"

PainelTelaCheia::PainelTelaCheia(QWidget* context, QWidget* conteudo, Opcoes opcoes) : ModalRoute(context)
{
    setObjectName(opcoes.nome);
    setBarrierDismissible(false);
    // The drawer placement with the window's width is the whole window.
    setPlacement(Placement::end);
    setPanelWidth(1 << 20);
    panel()->setObjectName(opcoes.nomePainel);
    // The #name selector keeps the background on the panel's own frame, so frames inside the
    // content are not painted with it.
    panel()->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F0F1F5; }").arg(opcoes.nomePainel));
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* fechar = AppBarWidget::action(static_cast<int>(AppIcons::Kind::close), QStringLiteral("Fechar"), QStringLiteral("Fechar"));
    auto* acao = AppBarWidget::action(static_cast<int>(AppIcons::Kind::check), opcoes.textoAcao, opcoes.textoAcao);
    AppBarWidget::Options o;
    o.actions = {acao};
    o.automaticallyImplyLeading = false;
    auto* barra = new AppBarWidget(opcoes.titulo, o);
    auto* linha = new QHBoxLayout;
    linha->setContentsMargins(4, 0, 0, 0);
    linha->addWidget(fechar);
    linha->addWidget(barra, 1);
    col->addLayout(linha);
    col->addWidget(conteudo, 1);
    connect(fechar, &QToolButton::clicked, this, [this] { dismiss(); });
    // An empty callback is allowed and makes the click do nothing.
    connect(acao, &QToolButton::clicked, this, [f = std::move(opcoes.acao)] {
        if (f) f();
    });
}
