#include "modules/backup/backup_service.h"

#include <QDir>
#include <QFile>

#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/temp_directory.h"

namespace BackupService {

QString nomeArquivo(const QDateTime& agora)
{
    return QStringLiteral("backup_") + agora.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".db");
}

QString gerarArquivoBackup()
{
    const QString path = QDir(getCustomTemporaryDirectory()).filePath(nomeArquivo(QDateTime::currentDateTime()));
    // Until it is stripped the copy holds the certificate password: it starts as an empty
    // owner-only file (VACUUM INTO accepts an empty target), made afresh, never through a link.
    writeNewFile(path, {});
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        SQFLiteHelper::getDb()->execute(QStringLiteral("VACUUM INTO ?"), {path});
        Database copia(path, Database::OpenMode::ReadWrite);
        // A database from an older version can lack either table.
        for (const char* tabela : {"config_nfe", "impressora_config"})
            if (SQFliteUtils::tableExists(copia, QString::fromLatin1(tabela)))
                copia.execute(QStringLiteral("DELETE FROM %1;").arg(QString::fromLatin1(tabela)));
        copia.executeScript(QStringLiteral("VACUUM;"));
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return path;
}

}  // namespace BackupService
