#include "shared/sqflite/database_candidate.h"

#include <QFileInfo>

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"

namespace DatabaseCandidate {

void validar(const QString& path)
{
    if (!QFileInfo(path).isFile()) throw AppException(QStringLiteral("Arquivo de banco de dados não encontrado."));
    try {
        Database db(path, Database::OpenMode::ReadOnly);
        // A file from elsewhere must not run code of its own through triggers or views.
        db.executeScript(QStringLiteral("PRAGMA trusted_schema = OFF;"));
        const QString check = db.scalar(QStringLiteral("PRAGMA integrity_check;")).toString();
        if (check != QStringLiteral("ok")) throw AppException(QStringLiteral("O arquivo de banco de dados está corrompido."));
        if (db.userVersion() > SQFLiteHelper::kVersion)
            throw AppException(QStringLiteral("O banco de dados é de uma versão mais nova do sistema."));
        if (!SQFliteUtils::tableExists(db, QStringLiteral("dados_empresa")) ||
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa WHERE data_hora_deletado IS NULL")).toInt() == 0)
            throw AppException(QStringLiteral("O banco de dados não possui os dados da empresa."));
    } catch (const SqliteException& e) {
        throw AppException(QStringLiteral("O arquivo não é um banco de dados válido: %1").arg(e.message()));
    }
}

}  // namespace DatabaseCandidate
