#include "modules/mesas_comandas/components/menu_lateral_mesa_comanda_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/widgets/app_icons.h"
#include "shared/plugins/fullscreen_plugin.h"

namespace {

QPushButton* entrada(QWidget* parent, AppIcons::Kind icone, const QString& texto)
{
    auto* b = new QPushButton(AppIcons::icon(icone, QColor(0x1d, 0x1d, 0x1f), 22), texto, parent);
    b->setObjectName(texto);
    b->setIconSize(QSize(22, 22));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 12px; border: none; font-size: 15px; color: #1d1d1f; background: white; }"
                                    "QPushButton:hover, QPushButton:focus { background: #eef3fb; }"));
    return b;
}

}  // namespace

MenuLateralMesaComandaWidget::MenuLateralMesaComandaWidget(QWidget* context, Acoes acoes) : ModalRoute(context)
{
    setObjectName(QStringLiteral("MenuLateralMesaComandaWidget"));
    setPanelWidth(350);
    setPlacement(Placement::end);
    setDismissedWhenCovered(true);
    panel()->setStyleSheet(QStringLiteral("QFrame#drawerPanel { background: white; border-top-left-radius: 16px; border-bottom-left-radius: 16px; }"));

    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(4);
    auto* topo = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Menu"));
    titulo->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    topo->addWidget(titulo);
    topo->addStretch(1);
    auto* telaCheia = new QToolButton;
    telaCheia->setObjectName(QStringLiteral("Btn tela cheia"));
    telaCheia->setToolTip(QStringLiteral("Entrar/Sair do modo de tela cheia (F11)"));
    telaCheia->setText(QString(QChar(0xe5d0)));
    telaCheia->setStyleSheet(QStringLiteral("QToolButton { font-family: '%1'; font-size: 24px; color: #1d1d1f; border: none; padding: 0 2px; }")
                                 .arg(AppIcons::fontFamily()));
    telaCheia->setAutoRaise(true);
    connect(telaCheia, &QToolButton::clicked, this, [] { FullscreenPlugin::instance().toggle(); });
    topo->addWidget(telaCheia);
    auto* fechar = new QToolButton;
    fechar->setObjectName(QStringLiteral("Btn fechar"));
    fechar->setToolTip(QStringLiteral("Fechar o menu"));
    fechar->setIcon(AppIcons::icon(AppIcons::Kind::close, QColor(0x1d, 0x1d, 0x1f), 22));
    fechar->setIconSize(QSize(22, 22));
    fechar->setAutoRaise(true);
    connect(fechar, &QToolButton::clicked, this, [this] { dismiss(); });
    topo->addWidget(fechar);
    col->addLayout(topo);

    auto* divisor = new QFrame;
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    col->addWidget(divisor);
    auto* grupo = new QLabel(QStringLiteral("Atendimento"));
    grupo->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600; color: #6b6b6b; padding: 8px 12px 4px 12px;"));
    col->addWidget(grupo);
    if (acoes.novoAtendimentoAvulso) {
        avulso_ = entrada(panel(), AppIcons::Kind::roomService, QStringLiteral("Novo atendimento avulso"));
        connect(avulso_, &QPushButton::clicked, this, [fn = acoes.novoAtendimentoAvulso] { fn(); });
        col->addWidget(avulso_);
    }
    if (acoes.finalizarAtendimentos) {
        finalizar_ = entrada(panel(), AppIcons::Kind::checkCircle, QStringLiteral("Finalizar atendimentos"));
        connect(finalizar_, &QPushButton::clicked, this, [this, fn = acoes.finalizarAtendimentos] {
            fn();
        });
        col->addWidget(finalizar_);
    }
    col->addStretch(1);
}
