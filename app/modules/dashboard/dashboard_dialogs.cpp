#include "modules/dashboard/dashboard_dialogs.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/release_notes/release_note_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/stores/observable.h"


QCoro::Task<bool> AtualizacaoDisponivelDialog::show(QWidget* context, const QString& versao)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Atualização disponível");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.key = QStringLiteral("atualizacaoDisponivelDialog");
    o.actions = {DialogAction::text(
                     QStringLiteral("VER HISTÓRICO DE VERSÕES"),
                     [](DefaultDialog& d) { detach(ReleaseNoteWidget::verHistoricoSobre(QPointer<DefaultDialog>(&d))); },
                     QStringLiteral("btn ver historico versoes")),
                 DialogAction::text(QStringLiteral("ATUALIZAR"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("btn atualizar"))};
    auto* d = new DefaultDialog(context, dialogTextLabel(QStringLiteral("Atualizar para a versão ") + versao + QLatin1Char('?')),
                                std::move(o));
    const QVariant r = co_await d->showAndWait();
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
    auto* d = new DefaultDialog(context, dialogTextLabel(texto), std::move(o));
    co_await d->showAndWait();
}
