#pragma once

#include <QDateTime>
#include <QString>

// Copies the live database into the temporary folder without the device-bound settings.
namespace BackupService {
// "backup_<yyyyMMdd_HHmmss>.db"
QString nomeArquivo(const QDateTime& agora);
// Made with VACUUM INTO while the shared connection stays open; the certificate and printer
// settings are then deleted and the copy vacuumed again so nothing of them stays in free pages.
QString gerarArquivoBackup();
}  // namespace BackupService
