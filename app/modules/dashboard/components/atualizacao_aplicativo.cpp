/*
 * Walks the user through an update: look up the version, confirm in a dialog, then download behind
 * a progress dialog. atualizar hands over to baixar, which can also be called alone, and the hooks
 * in Ganchos do the lookup and the download. Both hold the widget through a QPointer, because it
 * may be destroyed while they wait, and end quietly when it is gone.
 */
#include "modules/dashboard/components/atualizacao_aplicativo.h"

#include <QPointer>
#include <QWidget>

#include "modules/dashboard/dashboard_dialogs.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/app_updating_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/auto_update_plugin.h"
#include "shared/stores/observable.h"

namespace AtualizacaoAplicativo {

QCoro::Task<void> atualizar(QWidget* context, Ganchos g)
{
    QPointer<QWidget> self(context);
    // C++ forbids co_await inside a catch handler, so the error is kept here and its dialog is
    // awaited after the try.
    std::exception_ptr falha;
    try {
        QString versao;
        // Without this hook the question is still asked, with an empty version.
        if (g.versaoDisponivel) {
            QCoro::Task<QString> lendo = g.versaoDisponivel();
            versao = co_await std::move(lendo);
        }
        if (!self) co_return;
        QCoro::Task<bool> perguntando = AtualizacaoDisponivelDialog::show(self, versao, g.abrir);
        const bool sim = co_await std::move(perguntando);
        if (!self || !sim) co_return;
        // baixar shows a failed download itself, so that failure does not come back here to be
        // shown twice.
        QCoro::Task<void> baixando = baixar(self, g);
        co_await std::move(baixando);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha || !self) co_return;
    QCoro::Task<void> mostrando = ErrorDialog::show(self, falha);
    co_await std::move(mostrando);
}

QCoro::Task<bool> perguntarPublicada()
{
    auto consulta = Background::run([] { return AutoUpdatePlugin::instance().needUpdate(); });
    co_return co_await std::move(consulta);
}

QCoro::Task<void> baixar(QWidget* context, Ganchos g)
{
    QPointer<QWidget> self(context);
    QPointer<AppUpdatingDialog> progresso(new AppUpdatingDialog(context));
    // Detached so that the dialog stays open while the download runs; awaiting it here would hold
    // the download back until it closed. The pointer is a parameter, which the coroutine frame
    // copies, whereas a capture would die with the temporary lambda.
    detach([](QPointer<AppUpdatingDialog> d) -> QCoro::Task<void> {
        if (d) co_await d->showAndWait();
    }(progresso));
    std::exception_ptr falha;
    try {
        // Thrown inside the try, so a missing hook ends like a failed download: the progress
        // dialog closes, then the error shows.
        if (!g.baixarAtualizacao) throw AppException(QStringLiteral("Não foi possível carregar o Link de download."));
        QCoro::Task<void> download = g.baixarAtualizacao([progresso](qint64 baixado, qint64 tamanho) {
            if (progresso) progresso->progresso(baixado, tamanho);
        });
        co_await std::move(download);
    } catch (...) {
        falha = std::current_exception();
    }
    // The progress dialog always goes; a failure is shown after it.
    if (progresso) progresso->closeWith(true);
    if (!falha || !self) co_return;
    QCoro::Task<void> mostrando = ErrorDialog::show(self, falha);
    co_await std::move(mostrando);
}

}  // namespace AtualizacaoAplicativo
