/*
 * Connects the generic lookup field to the device controller: clicks call the controller, and its
 * observables drive the displayed name and the visibility.
 */
#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"

using entidade_busca::nomeDe;
using entidade_busca::runDetached;

DispositivoBuscaWidget::DispositivoBuscaWidget(std::shared_ptr<DispositivoBuscaWidgetController> controller,
                                               QWidget* parent)
    : EntidadeBuscaWidget(QStringLiteral("Dispositivo"), {}, parent), controller_(std::move(controller))
{
    // The first callback starts the search and the second clears the choice. Both share ownership
    // of the controller.
    build([c = controller_] {
        runDetached(c, [](DispositivoBuscaWidgetController& x) { return x.selecionarDispositivo(); });
    },
          [c = controller_] { c->setDispositivo(std::nullopt); });
    follow([c = controller_.get()] { return nomeDe(c->dispositivo()); });
    followFlag([c = controller_.get()] { return c->visibility(); }, [this](bool v) { setContentShown(v); });
    runDetached(controller_, [](DispositivoBuscaWidgetController& x) { return x.init(); });
}
