#pragma once

#include <QLabel>

#include "modules/mesas_comandas/stores/enum_status_mesa_comanda.h"

// The status of a table, tab or walk-in as a small white label on the status colour.
class StatusMesaComandaBadge : public QLabel {
    Q_OBJECT
public:
    explicit StatusMesaComandaBadge(EnumStatusMesaComanda status, QWidget* parent = nullptr);
    void setStatus(EnumStatusMesaComanda status);
    EnumStatusMesaComanda status() const { return status_; }

private:
    EnumStatusMesaComanda status_;
};
