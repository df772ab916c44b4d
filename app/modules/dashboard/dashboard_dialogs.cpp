/*
 * Builds the home screen's modal warnings: each show() fills a DefaultDialog::Options, hands it to
 * a new dialog and leaves it to the button lambdas how that dialog closes. Four of the calls
 * suspend until their dialog closes, while the contingency warning opens its dialog in a detached
 * task and returns at once. Work that comes back to the dialog after an await holds it through a
 * QPointer, because the window may be destroyed in the meantime. The contingency and certificate
 * buttons report a failure over the dialog and leave it open for another try.
 */
#include "modules/dashboard/dashboard_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/dashboard/certificado_digital_disponivel.h"
#include "modules/dashboard/dashboard_controller.h"
#include "modules/release_notes/release_note_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/form/checkbox_form_field.h"
#include "utilvano/extensions/date_time_extension.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/stores/observable.h"


QCoro::Task<bool> AtualizacaoDisponivelDialog::show(QWidget* context, const QString& versao,
                                                    std::function<QCoro::Task<void>(const QString& path)> abrir)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Atualização disponível");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.key = QStringLiteral("atualizacaoDisponivelDialog");
    // Of these two buttons ATUALIZAR alone closes the dialog with a value. The history button
    // passes the dialog on as a QPointer, since its task is detached and may still be running when
    // the dialog is gone.
    o.actions = {DialogAction::text(
                     QStringLiteral("VER HISTÓRICO DE VERSÕES"),
                     [abrir](DefaultDialog& d) { detach(ReleaseNoteWidget::verHistoricoSobre(QPointer<DefaultDialog>(&d), abrir)); },
                     QStringLiteral("btn ver historico versoes")),
                 DialogAction::text(QStringLiteral("ATUALIZAR"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("btn atualizar"))};
    auto* d = new DefaultDialog(context, dialogTextLabel(QStringLiteral("Atualizar para a versão ") + versao + QLatin1Char('?')),
                                std::move(o));
    const QVariant r = co_await d->showAndWait();
    // An invalid QVariant also reads as false, so a close that carries no value counts as not
    // updating.
    co_return r.toBool();
}

QCoro::Task<bool> VersaoMinimaDialog::show(std::function<QCoro::Task<void>()> atualizar, QWidget* context)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Sistema desatualizado");
    o.showCancelButton = false;
    o.key = QStringLiteral("versaoMinimaDialog");
    // The button stays: the dialog is only gone when the installer takes over.
    o.actions = {DialogAction::text(
        QStringLiteral("ATUALIZAR"),
        [atualizar](DefaultDialog&) {
            // A click handler cannot await, so the update runs detached. The test keeps an empty
            // function from throwing std::bad_function_call on the click.
            if (atualizar) detach(atualizar());
        },
        QStringLiteral("btn atualizar versao minima"))};
    // No tap outside and no Escape: the dialog is left only when the installer takes over.
    auto* d = new DefaultDialog(
        context, dialogTextLabel(QStringLiteral("A versão do seu sistema está abaixo da versão mínima permitida.")), std::move(o));
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    co_return r.toBool();
}

QCoro::Task<void> CertificadoVencidoDialog::show(QWidget* context, const QString& texto)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Certificado Digital");
    o.showCancelButton = false;
    o.key = QStringLiteral("certificadoVencidoDialog");
    o.actions = {DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("btn ok dialog certificado vencido"))};
    // `texto` is a reference inside a coroutine, so it has to be read before the first co_await;
    // the caller's string may be gone by the time the dialog closes.
    auto* d = new DefaultDialog(context, dialogTextLabel(texto), std::move(o));
    co_await d->showAndWait();
}

namespace {

// Runs behind CONFIRMAR. With the box still ticked there is nothing to remove and the dialog just
// closes; unticked, the removal is awaited first and the dialog closes only if it succeeded.
QCoro::Task<void> confirmarContingencia(QPointer<DefaultDialog> dialogo, std::shared_ptr<DashboardController> controller)
{
    std::exception_ptr falha;
    try {
        if (!controller->isContingencia) {
            auto remocao = controller->removerNfeConfigEmContingencia();
            co_await std::move(remocao);
        }
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception is kept here and shown
        // further down, where awaiting the error dialog is allowed.
        falha = std::current_exception();
    }
    // The removal may have suspended, and the dialog can be destroyed during that time; the
    // QPointer is then null and must not be used as a parent or closed.
    if (!dialogo) co_return;
    // The dialog stays open after a failure: the operator may try again or ignore.
    if (falha) {
        auto erro = ErrorDialog::show(dialogo, ErrorDialog::textOf(falha));
        co_await std::move(erro);
        co_return;
    }
    dialogo->closeWith(true);
}

}  // namespace

QCoro::Task<void> AvisoDiasEmContingenciaDialog::show(QWidget* context, std::shared_ptr<DashboardController> controller,
                                                      const QString& texto)
{
    auto* conteudo = new QWidget;
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(dialogTextLabel(texto));
    auto* titulo = new QWidget;
    auto* tv = new QVBoxLayout(titulo);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(2);
    tv->addWidget(new QLabel(QStringLiteral("Emitir em contingência offline")));
    const auto& nfe = controller->nfeConfigDto;
    // Without loaded settings or without a recorded start the date is an empty string, and the
    // subtitle ends after "desde".
    const QString desde = nfe && nfe->dataHoraEntradaEmContingencia ? DateTimeExtension::formatted(*nfe->dataHoraEntradaEmContingencia) : QString();
    auto* subtitulo = new QLabel(QStringLiteral("Em contingência desde ") + desde);
    subtitulo->setObjectName(QStringLiteral("contingenciaDesde"));
    subtitulo->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    tv->addWidget(subtitulo);
    CheckboxFormField::Options co;
    // The box writes straight to the controller, which is where confirmarContingencia reads the
    // choice. The value therefore outlives the dialog, and IGNORAR has to put it back to true.
    co.onValueChanged = [controller](bool v) { controller->isContingencia = v; };
    auto* caixa = new CheckboxFormField(titulo, controller->isContingencia, co);
    caixa->setObjectName(QStringLiteral("emitirEmContingencia"));
    v->addWidget(caixa);

    DefaultDialog::Options o;
    o.title = QStringLiteral("NFC-e em contingência offline");
    o.showCancelButton = false;
    o.key = QStringLiteral("avisoDiasEmContingenciaDialog");
    o.actions = {DialogAction::text(
                     QStringLiteral("IGNORAR"),
                     [controller](DefaultDialog& d) {
                         // Contingency goes on, whatever the box says now.
                         controller->isContingencia = true;
                         d.closeWith(false);
                     },
                     QStringLiteral("btn ignorar contingencia")),
                 DialogAction::text(
                     QStringLiteral("CONFIRMAR"),
                     [controller](DefaultDialog& d) { detach(confirmarContingencia(QPointer<DefaultDialog>(&d), controller)); },
                     QStringLiteral("btn confirmar contingencia"))};
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    // Opened and left to itself: the caller goes on at once.
    detach([](QPointer<DefaultDialog> dialogo) -> QCoro::Task<void> {
        // The dialog comes in as a parameter, which the coroutine copies into its frame. A capture
        // would belong to the temporary lambda, which is gone once this statement ends.
        if (dialogo) co_await dialogo->showAndWait();
    }(QPointer<DefaultDialog>(d)));
    co_return;
}

namespace {

// Runs behind ATUALIZAR: fetches the certificate under a progress dialog, tells the outcome, then
// closes the question. Both parameters are taken by value so that they live as long as this
// detached coroutine.
QCoro::Task<void> atualizarCertificado(QPointer<DefaultDialog> dialogo, std::shared_ptr<CertificadoDigitalDisponivelController> controller)
{
    using Resultado = CertificadoDigitalDisponivelController::Resultado;
    std::exception_ptr falha;
    // This start value is never shown after a failure, because that path returns before `r` is
    // read.
    Resultado r = Resultado::jaAtualizado;
    try {
        // Kept as a named local, so the function and the controller it captures stay alive in the
        // coroutine frame for the whole progress dialog.
        std::function<QCoro::Task<Resultado>(LoadingDialogController&)> operacao =
            [controller](LoadingDialogController&) { return controller->atualizarCertificadoDigitalFromApi(); };
        auto progresso = LoadingDialog::inProgress<Resultado>(dialogo, QStringLiteral("Atualizando certificado..."), operacao);
        r = co_await std::move(progresso);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!dialogo) co_return;
    if (falha) {
        // The dialog stays: the operator may try again or cancel.
        auto erro = ErrorDialog::show(dialogo, falha);
        co_await std::move(erro);
        co_return;
    }
    // Any result other than `atualizado` gets the "already up to date" message, so a new value in
    // Resultado would need its own branch here.
    if (r == Resultado::atualizado) {
        auto sucesso = SuccessDialog::ok(dialogo, QStringLiteral("Certificado digital atualizado."));
        co_await std::move(sucesso);
    } else {
        auto info = InfoDialog::ok(dialogo, QStringLiteral("O certificado digital já está atualizado."), QStringLiteral("Certificado Digital"));
        co_await std::move(info);
    }
    // Checked a second time, because the dialog may also have disappeared while the message above
    // it was waiting for the operator.
    if (dialogo) dialogo->closeWith(true);
}

}  // namespace

QCoro::Task<void> CertificadoDigitalDisponivelDialog::show(QWidget* context, std::shared_ptr<CertificadoDigitalDisponivelController> controller)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Certificado Digital");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.key = QStringLiteral("certificadoDigitalDisponivelDialog");
    o.actions = {DialogAction::text(
        QStringLiteral("ATUALIZAR"),
        [controller](DefaultDialog& d) { detach(atualizarCertificado(QPointer<DefaultDialog>(&d), controller)); },
        QStringLiteral("btn atualizar certificado digital"))};
    auto* d = new DefaultDialog(
        context, dialogTextLabel(QStringLiteral("Novo certificado digital disponível\nDeseja atualizá-lo?")), std::move(o));
    d->setBarrierDismissible(false);
    co_await d->showAndWait();
}
