#include "modules/backup/submodules/restaurar_backup/restaurar_backup_service.h"

#include <filesystem>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/database_candidate.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/uuid_generator.h"

namespace {

const QString kSerialSql = QStringLiteral("SELECT serial_aplicativo FROM app_config WHERE data_hora_deletado is null;");

std::optional<QString> serialDe(Database& db)
{
    if (!SQFliteUtils::tableExists(db, QStringLiteral("app_config"))) return std::nullopt;
    const auto rows = db.query(kSerialSql);
    if (rows.empty()) return std::nullopt;
    return rows.front().optText(u"serial_aplicativo");
}

void copiar(const QString& de, const QString& para)
{
    QFile in(de);
    if (!in.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Não foi possível ler \"%1\": %2").arg(de, in.errorString()));
    // Written beside the target and renamed over it: the file is whole or not replaced.
    QSaveFile out(para);
    if (!out.open(QIODevice::WriteOnly))
        throw AppException(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(para, out.errorString()));
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) break;
        if (out.write(chunk) != chunk.size()) break;
    }
    if (in.error() != QFileDevice::NoError || !out.commit())
        throw AppException(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(para, out.errorString()));
}

void removerJournais(const QString& db)
{
    for (const char* s : {"-wal", "-shm", "-journal"}) QFile::remove(db + QLatin1String(s));
}

}  // namespace

RestaurarBackupService::RestaurarBackupService(Dependencies deps) : deps_(std::move(deps)) {}

QString RestaurarBackupService::nomeBancoDeletado(const QDateTime& agora)
{
    const QFileInfo db(SQFLiteHelper::getPath());
    QString tempo = DbTime::toText(agora);
    tempo.replace(u':', u'-');
    return db.dir().filePath(db.completeBaseName() + QStringLiteral("_deletado_") + tempo + QStringLiteral(".") + db.suffix());
}

void RestaurarBackupService::restaurarBackup(const QString& arquivo)
{
    if (QFileInfo(arquivo).suffix() != QStringLiteral("db") || !arquivo.endsWith(QStringLiteral(".db")))
        throw AppException(QStringLiteral("O arquivo é inválido."));
    if (!QFileInfo(arquivo).isFile()) throw AppException(QStringLiteral("Arquivo de banco de dados não encontrado."));
    const QString path = SQFLiteHelper::getPath();
    // The bytes that are checked are the bytes that get installed: the candidate is copied
    // beside the database first, so a change of the source after the check cannot slip in.
    const QString preparado = path + QStringLiteral(".restaurar");
    QFile::remove(preparado);
    try {
        copiar(arquivo, preparado);
        DatabaseCandidate::validar(preparado);
    } catch (...) {
        QFile::remove(preparado);
        throw;
    }

    std::optional<QString> serialAnterior;
    if (QFileInfo(path).isFile()) {
        try {
            serialAnterior = serialDe(*SQFLiteHelper::getDbSimple());
        } catch (const SqliteException&) {
            // A damaged live file has no serial to keep.
        }
    }
    SQFLiteHelper::closeDb();

    const bool haviaBanco = QFileInfo(path).isFile();
    const QString deletado = nomeBancoDeletado(QDateTime::currentDateTime());
    try {
        if (haviaBanco) copiar(path, deletado);
    } catch (...) {
        QFile::remove(preparado);
        throw;
    }

    try {
        removerJournais(path);
        std::error_code erro;
        std::filesystem::rename(QFile::encodeName(preparado).toStdString(), QFile::encodeName(path).toStdString(), erro);
        if (erro)
            throw AppException(QStringLiteral("Não foi possível substituir o banco de dados: %1")
                                   .arg(QString::fromLocal8Bit(erro.message().c_str())));

        // Reopening upgrades an older file to the current version.
        auto db = SQFLiteHelper::getDb();
        if (!SQFliteUtils::tableExists(*db, QStringLiteral("dados_empresa")) ||
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa WHERE data_hora_deletado IS NULL")).toInt() == 0)
            throw AppException(QStringLiteral("Não há registros da empresa no sistema. Por favor, cadastre os dados e tente novamente."));
        const std::optional<QString> serialRestaurado = serialDe(*db);
        const bool mesmaInstalacao = serialAnterior && !serialAnterior->isEmpty() && serialAnterior == serialRestaurado;
        if (!mesmaInstalacao) adaptarOutraInstalacao();
    } catch (...) {
        // The previous file goes back; its superseded copy stays as well.
        SQFLiteHelper::closeDb();
        QFile::remove(preparado);
        removerJournais(path);
        if (haviaBanco) copiar(deletado, path);
        else QFile::remove(path);
        throw;
    }
    if (deps_.atualizarInstanciaBaseCentralizada) deps_.atualizarInstanciaBaseCentralizada();
}

void RestaurarBackupService::adaptarOutraInstalacao()
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // Tables not yet part of this build are skipped; a restored file may still lack them.
    if (SQFliteUtils::tableExists(*db, QStringLiteral("base_centralizada")))
        db->execute(QStringLiteral("DELETE FROM base_centralizada;"));
    if (SQFliteUtils::tableExists(*db, QStringLiteral("config_catalogo")))
        db->execute(QStringLiteral("UPDATE config_catalogo SET catalogo_habilitado = 0, menu_digital_habilitado = 0;"));
    db->execute(QStringLiteral("UPDATE app_config SET serial_aplicativo = ?, serial_hardware = ?, migracao_serial_realizada = 0;"),
                {UuidGenerator::v1(), deps_.serialHardware ? deps_.serialHardware() : QString()});
    // The new not-activated centralised-base record waits for the centralised-base record type,
    // which is not part of this build yet.
    txn.commit();
}
