#include "modules/backup/submodules/restaurar_backup/restaurar_backup_service.h"

#include <filesystem>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/database_candidate.h"
#include "shared/sqflite/db_error_log.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/arquivos_privados.h"
#include "shared/utils/uuid_generator.h"

namespace {

constexpr qint64 kFolgaDisco = 16 << 20;  // room left on the disk after a copy

const QString kSerialSql = QStringLiteral("SELECT serial_aplicativo FROM app_config WHERE data_hora_deletado is null;");

std::optional<QString> serialDe(Database& db)
{
    if (!SQFliteUtils::tableExists(db, QStringLiteral("app_config"))) return std::nullopt;
    const auto rows = db.query(kSerialSql);
    if (rows.empty()) return std::nullopt;
    return rows.front().optText(u"serial_aplicativo");
}

void copiar(const QString& de, const QString& para, bool verificarEspaco = true)
{
    QFile in(de);
    if (!in.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Não foi possível ler \"%1\".").arg(de));
    // Written beside the target and renamed over it: the file is whole or not replaced.
    QSaveFile out(para);
    if (!out.open(QIODevice::WriteOnly)) throw AppException(QStringLiteral("Não foi possível gravar \"%1\".").arg(para));
    const QStorageInfo disco(QFileInfo(para).absolutePath());
    if (verificarEspaco && disco.isValid() && disco.bytesAvailable() >= 0 && disco.bytesAvailable() < in.size() + kFolgaDisco)
        throw AppException(QStringLiteral("Não há espaço livre suficiente no disco para gravar \"%1\".").arg(para));
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) break;
        if (out.write(chunk) != chunk.size()) break;
    }
    if (in.error() != QFileDevice::NoError || !out.commit())
        throw AppException(QStringLiteral("Não foi possível gravar \"%1\".").arg(para));
    // Every copy of a database holds the shop's data: its owner's alone.
    ArquivosPrivados::restringir(para);
}

void removerJournais(const QString& db)
{
    for (const char* s : {"-wal", "-shm", "-journal"}) QFile::remove(db + QLatin1String(s));
}

void removerComJournais(const QString& db)
{
    QFile::remove(db);
    removerJournais(db);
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

    std::optional<QString> serialAnterior;
    if (QFileInfo(path).isFile()) {
        try {
            serialAnterior = serialDe(*SQFLiteHelper::getDbSimple());
        } catch (const SqliteException&) {
            // A damaged live file has no serial to keep.
        }
    }

    // The bytes that are checked are the bytes that get installed: the candidate is copied
    // beside the database first, so a change of the source after the check cannot slip in. It
    // is made fit there (schema, upgrade, this installation's serial) before the swap, so an
    // interruption after the swap leaves a file that is whole and ours.
    const QString preparado = preparadoPath();
    removerComJournais(preparado);
    try {
        copiar(arquivo, preparado);
        DatabaseCandidate::validar(preparado);
        DatabaseCandidate::removerTriggersEViews(preparado);
        auto candidato = DatabaseCandidate::abrirComoSistema(preparado);
        DatabaseCandidate::instalarEsquemaDoSistema(*candidato);
        if (!SQFliteUtils::tableExists(*candidato, QStringLiteral("dados_empresa")) ||
            candidato->scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa WHERE data_hora_deletado IS NULL")).toInt() == 0)
            throw AppException(QStringLiteral("Não há registros da empresa no sistema. Por favor, cadastre os dados e tente novamente."));
        const std::optional<QString> serialRestaurado = serialDe(*candidato);
        const bool mesmaInstalacao = serialAnterior && !serialAnterior->isEmpty() && serialAnterior == serialRestaurado;
        if (!mesmaInstalacao) adaptarOutraInstalacao(*candidato);
        // Installed as one file with nothing in a side file (a backup made in WAL mode keeps that
        // mode in its header); the program puts it in WAL mode when it opens it.
        candidato->executeScript(QStringLiteral("PRAGMA journal_mode = DELETE;"));
    } catch (const SqliteException& e) {
        removerComJournais(preparado);
        DbErrorLog::write(QStringLiteral("Falha ao preparar o backup: ") + e.toString(), e.stackTrace());
        throw AppException(QStringLiteral("O arquivo de backup não pôde ser preparado para uso."));
    } catch (...) {
        removerComJournais(preparado);
        throw;
    }

    // Closing checkpoints the -wal into the file, so its copy below holds every commit.
    SQFLiteHelper::closeDb();
    const bool haviaBanco = QFileInfo(path).isFile();
    const QString deletado = nomeBancoDeletado(QDateTime::currentDateTime());
    try {
        if (haviaBanco) copiar(path, deletado);
    } catch (...) {
        removerComJournais(preparado);
        throw;
    }

    try {
        // The replaced file's -wal and -shm must never be applied to the restored one.
        removerJournais(path);
        std::error_code erro;
        std::filesystem::rename(QFile::encodeName(preparado).toStdString(), QFile::encodeName(path).toStdString(), erro);
        if (erro) throw AppException(QStringLiteral("Não foi possível substituir o banco de dados."));
        SQFLiteHelper::getDb();
    } catch (...) {
        // The previous file goes back; its superseded copy stays as well.
        SQFLiteHelper::closeDb();
        removerComJournais(preparado);
        removerJournais(path);
        if (haviaBanco) copiar(deletado, path, false);
        else QFile::remove(path);
        throw;
    }
    if (deps_.atualizarInstanciaBaseCentralizada) deps_.atualizarInstanciaBaseCentralizada();
}

QString RestaurarBackupService::preparadoPath() { return SQFLiteHelper::getPath() + QStringLiteral(".restaurar"); }

void RestaurarBackupService::adaptarOutraInstalacao(Database& db)
{
    Transaction txn(db);
    // A restored file from an older version may lack these tables.
    if (SQFliteUtils::tableExists(db, QStringLiteral("base_centralizada")))
        db.execute(QStringLiteral("DELETE FROM base_centralizada;"));
    if (SQFliteUtils::tableExists(db, QStringLiteral("config_catalogo")))
        db.execute(QStringLiteral("UPDATE config_catalogo SET catalogo_habilitado = 0, menu_digital_habilitado = 0;"));
    db.execute(QStringLiteral("UPDATE app_config SET serial_aplicativo = ?, serial_hardware = ?, migracao_serial_realizada = 0;"),
               {UuidGenerator::v1(), deps_.serialHardware ? deps_.serialHardware() : QString()});
    // The new not-activated centralised-base record waits for the centralised-base record type,
    // which is not part of this build yet.
    txn.commit();
}
