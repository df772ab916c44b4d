/*
 * Ties the operator lookup field to its controller: a tap starts the search and clearing sets no
 * operator. The text and the lock come back from the controller's observables, so the widget keeps
 * no choice of its own.
 */
#include "modules/operador/components/operador_busca_widget.h"

#include "shared/components/busca/busca_widget.h"

using entidade_busca::nomeDe;
using entidade_busca::runDetached;

OperadorBuscaWidget::OperadorBuscaWidget(std::shared_ptr<OperadorBuscaWidgetController> controller, const QString& label,
                                         QWidget* parent)
    : EntidadeBuscaWidget(label, {}, parent), controller_(std::move(controller))
{
    build([c = controller_] {
        if (!c->operadorAdmin()) return;
        runDetached(c, [](OperadorBuscaWidgetController& x) { return x.selecionarOperador(); });
    },
          [c = controller_] { c->setOperador(std::nullopt); });
    follow([c = controller_.get()] { return nomeDe(c->operador()); });
    followFlag([c = controller_.get()] { return c->operadorAdmin(); }, [this](bool admin) { applyLock(admin); });
}

void OperadorBuscaWidget::applyLock(bool admin)
{
    busca()->setFieldEnabled(admin);
    // Unlocked passes no override for the clear button; locked forces it off.
    busca()->setShowClear(admin ? std::nullopt : std::optional<bool>(false));
}
