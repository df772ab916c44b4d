/*
 * Shows a status as a coloured label; the constructor goes through setStatus(), the one place that
 * keeps the stored status, the text and the background in step.
 */
#include "modules/mesas_comandas/components/status_mesa_comanda_badge.h"

#include <QColor>

StatusMesaComandaBadge::StatusMesaComandaBadge(EnumStatusMesaComanda status, QWidget* parent) : QLabel(parent), status_(status)
{
    setObjectName(QStringLiteral("StatusMesaComandaBadge"));
    setAlignment(Qt::AlignCenter);
    setStatus(status);
}

void StatusMesaComandaBadge::setStatus(EnumStatusMesaComanda status)
{
    status_ = status;
    setText(EnumStatusMesaComandaHelper::descricao(status));
    const QColor cor = QColor::fromRgba(EnumStatusMesaComandaHelper::cor(status));
    // name() leaves out the alpha, so the background is opaque.
    setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 6px; padding: 2px 8px; font-size: 12px; }").arg(cor.name()));
}
