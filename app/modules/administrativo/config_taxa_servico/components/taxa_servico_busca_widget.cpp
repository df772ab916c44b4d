/*
 * Ties the lookup field to its controller: one callback runs the search, the other clears the
 * choice, and the shown text follows the name of the controller's current fee.
 */
#include "modules/administrativo/config_taxa_servico/components/taxa_servico_busca_widget.h"

#include <QPointer>

#include "shared/components/dialogs/message_dialogs.h"

using entidade_busca::nomeDe;

TaxaServicoBuscaWidget::TaxaServicoBuscaWidget(std::shared_ptr<TaxaServicoBuscaWidgetController> controller,
                                               QWidget* parent)
    : EntidadeBuscaWidget(QStringLiteral("Taxa de serviço"), {}, parent), controller_(std::move(controller))
{
    QPointer<QWidget> self(this);
    build([c = controller_, self] {
        // Controller and widget go in as parameters, so the coroutine keeps its own copies after
        // this lambda returns.
        detach([](std::shared_ptr<TaxaServicoBuscaWidgetController> ctl, QPointer<QWidget> w) -> QCoro::Task<void> {
            std::exception_ptr error;
            try {
                co_await ctl->selecionarTaxaServico();
            } catch (...) {
                // co_await is not allowed inside a catch block, so the error is kept and shown
                // afterwards, if the widget still exists.
                error = std::current_exception();
            }
            if (error && w) co_await ErrorDialog::show(w, error);
        }(c, self));
    },
          [c = controller_] { c->setTaxaServico(std::nullopt); });
    follow([c = controller_.get()] { return nomeDe(c->taxaServico()); });
}
