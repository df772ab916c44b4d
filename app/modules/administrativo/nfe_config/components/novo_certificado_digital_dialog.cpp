/*
 * Asks whether to take a newer certificate and, on "ATUALIZAR", has the controller fetch and apply
 * it behind a loading dialog. show builds the dialog and waits for its result. The button starts
 * atualizar as a detached task, which closes the dialog with true on success, or shows the failure
 * and leaves it open. While an update runs, atualizando_ turns further presses away.
 */
#include "modules/administrativo/nfe_config/components/novo_certificado_digital_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"

namespace {

DefaultDialog::Options opcoes()
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Certificado Digital");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.width = 380;
    // The cast holds because only NovoCertificadoDigitalDialog is built with these options.
    o.actions = {DialogAction::text(
        QStringLiteral("ATUALIZAR"), [](DefaultDialog& d) { detach(static_cast<NovoCertificadoDigitalDialog&>(d).atualizar()); },
        QStringLiteral("Btn Atualizar"))};
    return o;
}

}  // namespace

NovoCertificadoDigitalDialog::NovoCertificadoDigitalDialog(QWidget* context, std::shared_ptr<NfeConfigController> controller)
    : DefaultDialog(context, new QWidget, opcoes()), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("novo certificado digital"));
    setBarrierDismissible(false);
    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(dialogTextLabel(QStringLiteral("Novo certificado digital disponível.")));
    col->addWidget(dialogTextLabel(QStringLiteral("Deseja atualizá-lo?")));
}

QCoro::Task<bool> NovoCertificadoDigitalDialog::show(QWidget* context, std::shared_ptr<NfeConfigController> controller)
{
    auto* d = new NovoCertificadoDigitalDialog(context, std::move(controller));
    // An invalid QVariant, as from a close that carries no value, reads as false.
    const QVariant r = co_await d->showAndWait();
    co_return r.toBool();
}

QCoro::Task<void> NovoCertificadoDigitalDialog::atualizar()
{
    if (atualizando_ || isClosed()) co_return;
    atualizando_ = true;
    // The dialog can be destroyed while the task is suspended, so members are touched again only
    // after self is checked; c keeps the controller alive on its own.
    QPointer<NovoCertificadoDigitalDialog> self(this);
    auto c = controller_;
    std::exception_ptr falha;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) -> QCoro::Task<void> {
            co_await c->atualizaCertificadoDigitalFromApi();
        };
        co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Carregando certificado..."), op);
        if (self) co_await SuccessDialog::ok(self, QStringLiteral("Certificado digital atualizado."));
    } catch (...) {
        // A catch block can't co_await, so the exception is kept here and shown after it.
        falha = std::current_exception();
    }
    if (!self) co_return;
    atualizando_ = false;
    if (falha) {
        co_await ErrorDialog::show(self, falha);
        co_return;
    }
    closeWith(true);
}
