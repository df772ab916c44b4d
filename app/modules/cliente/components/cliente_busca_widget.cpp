/*
 * Connects the customer lookup field to its controller: a tap starts the selection, clearing
 * removes the customer.
 */
#include "modules/cliente/components/cliente_busca_widget.h"

using entidade_busca::nomeDe;
using entidade_busca::runDetached;

ClienteBuscaWidget::ClienteBuscaWidget(std::shared_ptr<ClienteBuscaWidgetController> controller, QWidget* parent)
    : EntidadeBuscaWidget(QStringLiteral("Cliente"), {}, parent), controller_(std::move(controller))
{
    build([c = controller_] { runDetached(c, [](ClienteBuscaWidgetController& x) { return x.selecionarCliente(); }); },
          [c = controller_] { c->setCliente(std::nullopt); });
    // The shown name follows the controller's customer, whoever changes it.
    follow([c = controller_.get()] { return nomeDe(c->cliente()); });
}
