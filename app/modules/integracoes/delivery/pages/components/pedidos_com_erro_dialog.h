#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/dtos/integracoes_pedido_error_dto.h"
#include "shared/components/dialogs/default_dialog.h"

class IntegracoesPedidoErrorController;
class QVBoxLayout;

// "Pedidos com erro": the failed imports of iFood, the online catalogue and the digital menu,
// grouped by origin, each removable from the list or opened in its detail (retry, cancel);
// closed after the last removal.
class PedidosComErroDialog : public DefaultDialog {
    Q_OBJECT
public:
    PedidosComErroDialog(QWidget* context, std::shared_ptr<IntegracoesPedidoErrorController> controller,
                         std::vector<EnumIntegrador> integradores);
    // Loads the rows (a failure in the error dialog) and waits until the dialog closes.
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<IntegracoesPedidoErrorController> controller,
                                  std::vector<EnumIntegrador> integradores);
    // The row's texts: "<code> - <descrição>", "Realizado em: ...", "1 item" / "N itens".
    static QStringList linhas(const IntegracoesPedidoErrorDto& erro, const QDateTime& agora);
    QCoro::Task<void> carregar();
    QCoro::Task<void> remover(IntegracoesPedidoErrorDto erro);
    QCoro::Task<void> abrirDetalhe(IntegracoesPedidoErrorDto erro);
    const std::vector<IntegracoesPedidoErrorDto>& registros() const { return registros_; }

private:
    void desenhar();
    // The row left the list: gone from it, and the list closed after the last one.
    void retirar(const IntegracoesPedidoErrorDto& erro);

    std::shared_ptr<IntegracoesPedidoErrorController> c_;
    std::vector<EnumIntegrador> integradores_;
    std::vector<IntegracoesPedidoErrorDto> registros_;
    QWidget* corpo_;
    QVBoxLayout* lista_;
    bool carregado_ = false;
};
