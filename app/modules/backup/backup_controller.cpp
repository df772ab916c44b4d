/*
 * Runs the backup flow: a worker makes the copy, the user picks a sharing mode, the file is shared
 * and one closing dialog tells the outcome. backup wraps backupFile and turns its exceptions into
 * that dialog. It also closes whichever progress window backupFile left open.
 */
#include "modules/backup/backup_controller.h"

#include <QFileInfo>

#include "modules/backup/backup_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_plugin.h"

namespace backup_copia {

// A worker's result: exceptions do not cross QtConcurrent unless they are QExceptions.
struct Copia {
    QString path;
    // Empty means success; otherwise backupFile rethrows it as an AppException once the worker is
    // done.
    QString erro;
};

Copia gerarCopia()
{
    Copia c;
    try {
        c.path = BackupService::gerarArquivoBackup();
    } catch (const AppException& e) {
        c.erro = e.message();
    } catch (const std::exception& e) {
        c.erro = QString::fromUtf8(e.what());
    }
    return c;
}

}  // namespace backup_copia

// `ui` is held by reference across the suspensions, so it has to outlive the task.
QCoro::Task<bool> BackupController::backupFile(IBackupUi& ui)
{
    QCoro::Task<backup_copia::Copia> gerando = Background::run(backup_copia::gerarCopia);
    const backup_copia::Copia copia = co_await std::move(gerando);
    if (!copia.erro.isEmpty()) throw AppException(copia.erro);
    // The copy is ready: its progress window goes before the share chooser, which it would cover.
    ui.closeProgress();
    QCoro::Task<std::optional<EnumSharingMode>> pergunta = ui.chooseShareMode();
    const std::optional<EnumSharingMode> modo = co_await std::move(pergunta);
    // Giving up the choice is not an exception: false leads backup to "Backup não efetuado."
    if (!modo) co_return false;
    ui.showProgress(*modo == EnumSharingMode::AWS ? QStringLiteral("Gerando link...") : QStringLiteral("Compartilhando backup..."));
    QCoro::Task<std::optional<SharePluginResponse>> compartilhando =
        share_.awaitShareFiles({copia.path}, QFileInfo(copia.path).fileName(), modo);
    const std::optional<SharePluginResponse> r = co_await std::move(compartilhando);
    // A missing response, a missing location and a blank one all count as not shared.
    co_return r && r->location && !r->location->trimmed().isEmpty();
}

QCoro::Task<void> BackupController::backup(IBackupUi& ui)
{
    ui.showProgress(QStringLiteral("Preparando backup..."));
    bool ok = false;
    QString erro;
    try {
        QCoro::Task<bool> copia = backupFile(ui);
        ok = co_await std::move(copia);
    } catch (const AppException& e) {
        erro = e.message();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    ui.closeProgress();
    // An exception with an empty message still ends in an error, because `ok` stays false.
    if (!erro.isEmpty()) ui.showError(erro);
    else if (ok) ui.showSuccess(QStringLiteral("Backup realizado com sucesso."));
    else ui.showError(QStringLiteral("Backup não efetuado."));
}
