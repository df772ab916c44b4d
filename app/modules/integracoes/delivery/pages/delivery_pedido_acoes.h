#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

class DeliveryController;
class QWidget;
class VendaStore;

// The order actions the tile and the detail run. Moving to the next status and the check before
// editing are built here; deleting, editing, the fiscal note, forced finishing and the answers
// to a customer's cancellation request are the order-actions feature's, installed over these
// stand-ins when it exists.
namespace DeliveryPedidoAcoes {

struct Acoes {
    std::function<QCoro::Task<void>(QWidget*, DeliveryController&, std::shared_ptr<VendaStore>)> excluir;
    std::function<QCoro::Task<void>(QWidget*, DeliveryController&, std::shared_ptr<VendaStore>)> editar;
    std::function<QCoro::Task<void>(QWidget*, DeliveryController&, std::shared_ptr<VendaStore>)> transmitirNotaFiscal;
    std::function<QCoro::Task<void>(QWidget*, DeliveryController&, std::shared_ptr<VendaStore>)> aceitarCancelamento;
    std::function<QCoro::Task<void>(QWidget*, DeliveryController&, std::shared_ptr<VendaStore>)> rejeitarCancelamento;
    std::function<QCoro::Task<void>(QWidget*, DeliveryController&, std::shared_ptr<VendaStore>, QString mensagem)> forcarFinalizacao;
};
// Empty members keep their stand-in.
void instalar(Acoes acoes);
const Acoes& atuais();

// "Atualizando a negociação...": the cloud check, the cancellation-request block, the next
// status; iFood's not-found becomes forced finishing. Failures go to the error dialog.
QCoro::Task<void> proximoStatus(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido);
// The cloud check, then the edit.
QCoro::Task<void> editar(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido);
// Any action: its failure in the error dialog.
QCoro::Task<void> rodar(QWidget* contexto, std::function<QCoro::Task<void>()> acao);

}  // namespace DeliveryPedidoAcoes
