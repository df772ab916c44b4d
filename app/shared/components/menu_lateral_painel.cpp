/*
 * Prepares a modal route as a side menu, with its width, placement and look, builds the header row
 * with the full-screen and close buttons, and returns the column under which the caller adds the
 * content.
 */
#include "shared/components/menu_lateral_painel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/dialogs/modal_route.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/plugins/fullscreen_plugin.h"

QVBoxLayout* montarPainelMenuLateral(ModalRoute& menu)
{
    menu.setPanelWidth(350);
    menu.setPlacement(ModalRoute::Placement::end);
    // An entry that opens a page leaves the menu behind: the operator comes back to the screen.
    menu.setDismissedWhenCovered(true);
    // The rule names one frame, so frames inside the panel don't inherit its background and
    // corners.
    menu.panel()->setStyleSheet(
        QStringLiteral("QFrame#drawerPanel { background: white; border-top-left-radius: 16px; border-bottom-left-radius: 16px; }"));

    // Built on the panel, the column becomes its layout and belongs to it.
    auto* col = new QVBoxLayout(menu.panel());
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(4);
    auto* topo = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Menu"));
    titulo->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    topo->addWidget(titulo);
    // The stretch takes the free width and pushes the buttons to the far side.
    topo->addStretch(1);
    auto* telaCheia = new QToolButton;
    telaCheia->setObjectName(QStringLiteral("Btn tela cheia"));
    telaCheia->setToolTip(QStringLiteral("Entrar/Sair do modo de tela cheia (F11)"));
    // The icon font's "fullscreen" glyph, drawn as the button's text.
    telaCheia->setText(QString(QChar(0xe5d0)));
    // The glyph's code lies in the private use area, so it needs the icon font to be drawn.
    telaCheia->setStyleSheet(QStringLiteral("QToolButton { font-family: '%1'; font-size: 24px; color: #1d1d1f; border: none; padding: 0 2px; }")
                                 .arg(AppIcons::fontFamily()));
    telaCheia->setAutoRaise(true);
    QObject::connect(telaCheia, &QToolButton::clicked, &menu, [] { FullscreenPlugin::instance().toggle(); });
    topo->addWidget(telaCheia);
    auto* fechar = new QToolButton;
    fechar->setObjectName(QStringLiteral("Btn fechar"));
    fechar->setToolTip(QStringLiteral("Fechar o menu"));
    fechar->setIcon(AppIcons::icon(AppIcons::Kind::close, QColor(0x1d, 0x1d, 0x1f), 22));
    fechar->setIconSize(QSize(22, 22));
    fechar->setAutoRaise(true);
    // With the menu as context the connection ends when the menu is destroyed, so the captured
    // reference isn't used after that.
    QObject::connect(fechar, &QToolButton::clicked, &menu, [&menu] { menu.dismiss(); });
    topo->addWidget(fechar);
    // Adding the row to the column gives its label and buttons the panel as parent, and so an
    // owner.
    col->addLayout(topo);
    return col;
}
