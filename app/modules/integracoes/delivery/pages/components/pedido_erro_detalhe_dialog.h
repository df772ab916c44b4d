#pragma once

#include <memory>

#include <QDateTime>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/dtos/integracoes_pedido_error_dto.h"
#include "shared/components/dialogs/default_dialog.h"

class IntegracoesPedidoErrorController;

// The detail of one failed import: its error, when it was made, the customer and the items,
// with the retry ("TENTAR NOVAMENTE" for the catalogue, "SINCRONIZAR" and "CANCELAR PEDIDO" for
// iFood) and "Remover da lista". Closes with true once the row left the list.
class PedidoErroDetalheDialog : public DefaultDialog {
    Q_OBJECT
public:
    PedidoErroDetalheDialog(QWidget* context, std::shared_ptr<IntegracoesPedidoErrorController> controller, IntegracoesPedidoErrorDto erro);
    // True when the row was removed or taken in.
    static QCoro::Task<bool> show(QWidget* context, std::shared_ptr<IntegracoesPedidoErrorController> controller, IntegracoesPedidoErrorDto erro);

    // The texts the detail shows, top to bottom (titles included), for the checks of its rules.
    static QString titulo(const IntegracoesPedidoErrorDto& erro);
    static QStringList linhas(const IntegracoesPedidoErrorDto& erro, const QDateTime& agora);
    // "<dd/MM/yyyy HH:mm>, <elapsed> atrás" from an order's ISO-8601 time; "Data não disponível" without one.
    static QString realizadoEm(const QString& iso, const QDateTime& agora);
    static QString semPrefixoException(QString texto);

    QCoro::Task<void> remover();
    QCoro::Task<void> tentarNovamente();
    QCoro::Task<void> cancelarPedido();

private:
    std::shared_ptr<IntegracoesPedidoErrorController> c_;
    IntegracoesPedidoErrorDto erro_;
    bool ocupado_ = false;
};
