#include "modules/backup/backup_controller.h"

#include <QFileInfo>

#include "modules/backup/backup_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_plugin.h"

bool BackupController::backupFile(IBackupUi& ui)
{
    const QString arquivo = BackupService::gerarArquivoBackup();
    const std::optional<EnumSharingMode> modo = ui.chooseShareMode();
    if (!modo) return false;
    ui.showProgress(*modo == EnumSharingMode::AWS ? QStringLiteral("Gerando link...") : QStringLiteral("Compartilhando backup..."));
    const std::optional<SharePluginResponse> r = share_.shareFiles({arquivo}, QFileInfo(arquivo).fileName(), modo);
    return r && r->location && !r->location->trimmed().isEmpty();
}

void BackupController::backup(IBackupUi& ui)
{
    ui.showProgress(QStringLiteral("Preparando backup..."));
    bool ok = false;
    QString erro;
    try {
        ok = backupFile(ui);
    } catch (const AppException& e) {
        erro = e.message();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    ui.closeProgress();
    if (!erro.isEmpty()) ui.showError(erro);
    else if (ok) ui.showSuccess(QStringLiteral("Backup realizado com sucesso."));
    else ui.showError(QStringLiteral("Backup não efetuado."));
}
