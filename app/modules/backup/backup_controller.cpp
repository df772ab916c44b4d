#include "modules/backup/backup_controller.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "modules/backup/backup_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_plugin.h"

namespace {

// A worker's result: exceptions do not cross QtConcurrent unless they are QExceptions.
struct Copia {
    QString path;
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

}  // namespace

QCoro::Task<bool> BackupController::backupFile(IBackupUi& ui)
{
    const Copia copia = co_await QtConcurrent::run(gerarCopia);
    if (!copia.erro.isEmpty()) throw AppException(copia.erro);
    const std::optional<EnumSharingMode> modo = ui.chooseShareMode();
    if (!modo) co_return false;
    ui.showProgress(*modo == EnumSharingMode::AWS ? QStringLiteral("Gerando link...") : QStringLiteral("Compartilhando backup..."));
    const std::optional<SharePluginResponse> r = share_.shareFiles({copia.path}, QFileInfo(copia.path).fileName(), modo);
    co_return r && r->location && !r->location->trimmed().isEmpty();
}

QCoro::Task<void> BackupController::backup(IBackupUi& ui)
{
    ui.showProgress(QStringLiteral("Preparando backup..."));
    bool ok = false;
    QString erro;
    try {
        ok = co_await backupFile(ui);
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
