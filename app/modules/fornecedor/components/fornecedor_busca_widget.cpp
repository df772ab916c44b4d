/*
 * Ties the supplier lookup field to its controller: one callback starts the search, the other
 * clears the choice, and the shown name follows the controller's supplier. The callbacks share
 * ownership; follow has only a raw pointer, backed by controller_.
 */
#include "modules/fornecedor/components/fornecedor_busca_widget.h"

using entidade_busca::nomeDe;
using entidade_busca::runDetached;

FornecedorBuscaWidget::FornecedorBuscaWidget(std::shared_ptr<FornecedorBuscaWidgetController> controller, QWidget* parent)
    : EntidadeBuscaWidget(QStringLiteral("Fornecedor"), {.spacerAfterCaption = true, .trailingSpacer = false}, parent),
      controller_(std::move(controller))
{
    build([c = controller_] {
        runDetached(c, [](FornecedorBuscaWidgetController& x) { return x.selecionarFornecedor(); });
    },
          [c = controller_] { c->setFornecedor(std::nullopt); });
    follow([c = controller_.get()] { return nomeDe(c->fornecedor()); });
}
