/*
 * Shows the questions, the progress and the errors of issuing a note as dialogs over one widget,
 * which is held weakly because the caller's coroutine may outlive it. Every method checks that
 * widget before opening anything. When it is gone, the questions answer nullopt or false, so a
 * closed screen reads as a refusal, while the waiting dialog throws and an awaited error is
 * rethrown to the caller. The step list and the unawaited warning are simply skipped.
 */
#include "modules/integracoes/delivery/pages/delivery_nota_fiscal_ui.h"

#include <QKeyEvent>
#include <QWidget>

#include "modules/pdv/components/confirmacoes_nota_dialogs.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/components/pdv_cliente_delivery.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/exceptions/app_exception.h"

DeliveryNotaFiscalUiPadrao::DeliveryNotaFiscalUiPadrao(QWidget* contexto, std::shared_ptr<ClienteService> clientes)
    : contexto_(contexto), clientes_(std::move(clientes))
{
}

QCoro::Task<std::optional<DocumentoClienteResponse>> DeliveryNotaFiscalUiPadrao::informarCpfCnpj()
{
    if (!contexto_) co_return std::nullopt;
    auto d = InformarCpfCnpjClienteNotaDialog::show(contexto_);
    co_return co_await std::move(d);
}

QCoro::Task<bool> DeliveryNotaFiscalUiPadrao::dadosIncompletos()
{
    if (!contexto_) co_return false;
    DefaultDialog::Options o;
    o.title = QStringLiteral("Dados incompletos");
    o.isConfirmation = true;
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.actions << DialogAction::text(QStringLiteral("EDITAR"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("EDITAR"));
    // A click outside does not answer; the keyboard does: Enter edits, Escape cancels.
    auto dialogo = std::make_shared<QPointer<DefaultDialog>>();
    // The handler is built before the dialog exists, so it reaches it through a shared holder that
    // is filled right after construction. A held-down Escape is ignored by way of isAutoRepeat.
    o.onKey = [dialogo](QKeyEvent* e) {
        DefaultDialog* d = *dialogo;
        if (!d) return;
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) d->closeWith(true);
        else if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) d->closeWith(false);
    };
    auto* d = new DefaultDialog(contexto_, dialogTextLabel(QStringLiteral("Cliente com dados incompletos para emissão da NF-e.")), std::move(o));
    *dialogo = d;
    d->setObjectName(QStringLiteral("Dados incompletos"));
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    // Only a real boolean true means "edit": a dialog closed without a result gives an invalid
    // QVariant, which reads as false.
    co_return r.isValid() && r.typeId() == QMetaType::Bool && r.toBool();
}

QCoro::Task<std::optional<VendaClienteDto>> DeliveryNotaFiscalUiPadrao::formularioCliente(std::optional<VendaClienteDto> inicial)
{
    if (!contexto_) co_return std::nullopt;
    PdvClienteDeliveryController::Entrada e;
    e.clientes = clientes_;
    e.camposRequeridos = {CampoRequerido::cpfCnpj, CampoRequerido::endereco};
    // The form works on a store, so the DTO is converted on the way in and back again on the way
    // out; a null store means nothing was filled in.
    e.vendaCliente = VendaClienteStoreFactory::fromDto(inicial);
    auto form = PdvClienteDeliveryWidget::show(contexto_, std::move(e));
    std::shared_ptr<VendaClienteStore> r = co_await std::move(form);
    if (!r) co_return std::nullopt;
    co_return r->toDto();
}

QCoro::Task<bool> DeliveryNotaFiscalUiPadrao::confirmarHomologacao(EnumModelo modelo)
{
    if (!contexto_) co_return false;
    auto d = DialogConfirmarHomologacao::show(contexto_, modelo);
    co_return co_await std::move(d);
}

QCoro::Task<bool> DeliveryNotaFiscalUiPadrao::confirmarProducao(EnumModelo modelo)
{
    if (!contexto_) co_return false;
    auto d = DialogConfirmarProducao::show(contexto_, modelo);
    co_return co_await std::move(d);
}

QCoro::Task<void> DeliveryNotaFiscalUiPadrao::aguarde(std::function<QCoro::Task<void>()> operacao)
{
    // Throws instead of returning, since a normal return would tell the caller that the operation
    // had run.
    if (!contexto_) throw AppException(QStringLiteral("A tela do pedido foi fechada."));
    auto rodando = LoadingDialog::inProgress<void>(contexto_, QStringLiteral("Aguarde..."), [operacao](LoadingDialogController&) { return operacao(); });
    co_await std::move(rodando);
}

QCoro::Task<void> DeliveryNotaFiscalUiPadrao::stepper(std::vector<std::shared_ptr<StepStore>> passos)
{
    if (!contexto_) co_return;
    // The only action passed in; it closes the dialog and so lets the awaiting caller go on.
    QList<DialogAction> acoes{DialogAction::text(QStringLiteral("VOLTAR"), [](DefaultDialog& d) { d.closeWith(true); })};
    auto d = StepperLoadingDialog::show(contexto_, std::move(passos), acoes, false);
    co_await std::move(d);
}

QCoro::Task<void> DeliveryNotaFiscalUiPadrao::mostrarErro(std::exception_ptr erro)
{
    // With no screen to show it on, the error goes to whoever awaits this task instead of being
    // lost.
    if (!contexto_) std::rethrow_exception(erro);
    auto d = ErrorDialog::show(contexto_, erro);
    co_await std::move(d);
}

void DeliveryNotaFiscalUiPadrao::avisarErro(QString mensagem)
{
    // Not awaited: the caller goes on while the dialog is still open, and the message is dropped
    // if the screen is gone.
    if (contexto_) detach(ErrorDialog::show(contexto_, mensagem));
}
