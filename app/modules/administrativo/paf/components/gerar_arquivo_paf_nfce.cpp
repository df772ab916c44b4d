/*
 * Provides the frame and the action of the dialogs that produce a file. The action runs in a fixed
 * order behind a progress dialog: create the files, zip them, offer the zip for sharing. Only
 * afterwards does it decide what happens to the dialog, which may have been destroyed during the
 * wait.
 */
#include "modules/administrativo/paf/components/gerar_arquivo_paf_nfce.h"

#include <QPointer>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/desktop_share_ui.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/plugins/share_plugin.h"
#include "shared/utils/zip_utils.h"

DefaultDialog::Options opcoesArquivoPAFNFCe(const QString& titulo, std::function<void(DefaultDialog&)> gerar)
{
    DefaultDialog::Options o;
    o.title = titulo;
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.width = 500;
    o.actions = {DialogAction::text(QStringLiteral("GERAR ARQUIVO"), std::move(gerar), QStringLiteral("Btn Gerar arquivo"))};
    return o;
}

QCoro::Task<void> gerarECompartilharArquivosPAFNFCe(DefaultDialog* dialog, SharePlugin& share,
                                                    std::function<QCoro::Task<QStringList>()> gerar, QString nomeZip, QString titulo)
{
    QPointer<DefaultDialog> self(dialog);
    // The closure captures a pointer, so the plugin must outlive the whole operation.
    SharePlugin* compartilhar = &share;
    // A coroutine lambda reads its captures through the closure object. Keeping it in a named
    // local makes it live until the wait below has ended.
    std::function<QCoro::Task<std::optional<SharePluginResponse>>(LoadingDialogController&)> operacao =
        [gerar, nomeZip, titulo, compartilhar](LoadingDialogController&) -> QCoro::Task<std::optional<SharePluginResponse>> {
        QCoro::Task<QStringList> gerando = gerar();
        const QStringList arquivos = co_await std::move(gerando);
        // No files means there is nothing to pack or share; the empty answer leaves the dialog
        // open.
        if (arquivos.isEmpty()) co_return std::nullopt;
        const QString zip = ZipUtils::create(nomeZip, arquivos);
        QCoro::Task<std::optional<SharePluginResponse>> enviando = compartilhar->awaitShareFiles(QStringList{zip}, titulo);
        co_return co_await std::move(enviando);
    };
    std::optional<SharePluginResponse> resposta;
    // Kept for later because C++ does not allow `co_await` inside a catch block, and the error
    // dialog has to be awaited.
    std::exception_ptr falha;
    try {
        QCoro::Task<std::optional<SharePluginResponse>> t =
            LoadingDialog::inProgress<std::optional<SharePluginResponse>>(dialog, QStringLiteral("Gerando arquivo..."), operacao);
        resposta = co_await std::move(t);
    } catch (...) {
        falha = std::current_exception();
    }
    // Must come before any use of `dialog`. If it was destroyed meanwhile, the answer and a
    // failure are both dropped.
    if (!self) co_return;
    if (falha) {
        co_await ErrorDialog::show(dialog, falha);
        co_return;
    }
    // A location of blanks only counts as none, as does a missing answer.
    if (!resposta || !resposta->location || resposta->location->trimmed().isEmpty()) co_return;
    // Fetched before closing, because the dialog may no longer be usable afterwards. Without a
    // parent there is no window and thus no message.
    QWidget* janela = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    dialog->closeWith(true);
    if (resposta->mode == EnumSharingMode::SO && janela) SnackBarOpenFile::show(janela, *resposta->location, defaultShareServices().urls);
}
