#include "shared/sqflite/sqflite_ponto_de_restauracao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/database_candidate.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/arquivos_privados.h"

namespace {
QString timestamped;
}

QString SQFlitePontoDeRestauracao::pasta()
{
    return QFileInfo(SQFLiteHelper::getPath()).absolutePath() + QStringLiteral("/backup_ativacao_cloud/");
}

QString SQFlitePontoDeRestauracao::pontoPendente() { return pasta() + QStringLiteral("ponto_restauracao.db"); }

QString SQFlitePontoDeRestauracao::nomeComTimestamp() { return timestamped; }

void SQFlitePontoDeRestauracao::carregar(bool fecharConexao)
{
    if (fecharConexao) SQFLiteHelper::closeDb();
    ArquivosPrivados::criarPasta(pasta());
    timestamped = pasta() + QStringLiteral("ponto_restauracao_") +
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".db");
}

bool SQFlitePontoDeRestauracao::backupJaExiste() { return QFileInfo::exists(pontoPendente()); }

void SQFlitePontoDeRestauracao::criar()
{
    carregar(true);
    if (backupJaExiste()) return;  // the state before an earlier, unfinished load
    if (!QFile::copy(SQFLiteHelper::getPath(), pontoPendente()))
        throw AppException(QStringLiteral("Não foi possível criar o ponto de restauração."));
    ArquivosPrivados::restringir(pontoPendente());
    // The live file is in WAL mode: the point is kept as one file with a rollback journal, so
    // reading it later leaves no side files beside it.
    try {
        Database ponto(pontoPendente(), Database::OpenMode::ReadWrite);
        ponto.executeScript(QStringLiteral("PRAGMA journal_mode = DELETE"));
    } catch (const SqliteException&) {
        QFile::remove(pontoPendente());
        throw AppException(QStringLiteral("Não foi possível criar o ponto de restauração."));
    }
}

void SQFlitePontoDeRestauracao::restaurar()
{
    carregar(true);
    if (!backupJaExiste()) throw AppException(QStringLiteral("Arquivo de backup não encontrado."));
    DatabaseCandidate::validar(pontoPendente());
    const QString live = SQFLiteHelper::getPath();
    // Keep the current file until the point is in place, so a failed copy loses nothing.
    const QString previous = live + QStringLiteral(".anterior");
    QFile::remove(previous);
    if (!QFile::rename(live, previous)) throw AppException(QStringLiteral("Não foi possível substituir o banco de dados."));
    // Closing checkpointed them into the file: the replaced file's side files must not meet the point.
    for (const char* s : {"-wal", "-shm"}) QFile::remove(live + QLatin1String(s));
    if (!QFile::copy(pontoPendente(), live)) {
        QFile::remove(live);
        QFile::rename(previous, live);
        throw AppException(QStringLiteral("Não foi possível restaurar o ponto de restauração."));
    }
    ArquivosPrivados::restringir(live);
    QFile::remove(previous);
    renomearComTimestamp();
}

void SQFlitePontoDeRestauracao::renomearComTimestamp()
{
    if (timestamped.isEmpty()) carregar(false);
    QFile::remove(timestamped);
    if (!QFile::rename(pontoPendente(), timestamped))
        throw AppException(QStringLiteral("Não foi possível renomear o ponto de restauração."));
}

QFileInfoList SQFlitePontoDeRestauracao::pontosRestauracao()
{
    carregar(false);
    return QDir(pasta()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
}
