/*
 * Fills the shared side-menu panel with a divider, a group heading and one button for each
 * callback the caller supplied. A click runs the copy of the callback held by its connection. An
 * entry whose callback is empty is not created, so its getter returns null and callers must check
 * it before use.
 */
#include "modules/mesas_comandas/components/menu_lateral_mesa_comanda_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/menu_lateral_painel.h"
#include "shared/components/widgets/app_icons.h"

namespace {

// The label doubles as the object name, so changing the text also changes the name by which the
// button can be found.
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
    QVBoxLayout* col = montarPainelMenuLateral(*this);

    auto* divisor = new QFrame;
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    col->addWidget(divisor);
    auto* grupo = new QLabel(QStringLiteral("Atendimento"));
    grupo->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600; color: #6b6b6b; padding: 8px 12px 4px 12px;"));
    col->addWidget(grupo);
    if (acoes.novoAtendimentoAvulso) {
        avulso_ = entrada(panel(), AppIcons::Kind::roomService, QStringLiteral("Novo atendimento avulso"));
        // The lambda keeps its own copy of the callback because `acoes` is gone once the
        // constructor returns.
        connect(avulso_, &QPushButton::clicked, this, [fn = acoes.novoAtendimentoAvulso] { fn(); });
        col->addWidget(avulso_);
    }
    if (acoes.finalizarAtendimentos) {
        finalizar_ = entrada(panel(), AppIcons::Kind::checkCircle, QStringLiteral("Finalizar atendimentos"));
        connect(finalizar_, &QPushButton::clicked, this, [fn = acoes.finalizarAtendimentos] { fn(); });
        col->addWidget(finalizar_);
    }
    // The stretch takes the spare height, which keeps the entries packed at the top.
    col->addStretch(1);
}
