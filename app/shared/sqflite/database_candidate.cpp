/*
 * Takes a database file from elsewhere through the steps that make it usable as the live one.
 * validar checks it on a read-only connection, removerTriggersEViews strips it before anything
 * runs on it, abrirComoSistema opens it the way the start does, and instalarEsquemaDoSistema then
 * works on that open connection. Each step hands a SqliteException to recusar, which logs SQLite's
 * text and throws a Portuguese AppException, so callers have one exception type to show the user.
 */
#include "shared/sqflite/database_candidate.h"

#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/db_error_log.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"

namespace DatabaseCandidate {
namespace {

// Doubles inner quotes so that a name taken from the file stays one identifier: a"b becomes
// "a""b". DROP cannot take a name as a bound parameter.
QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The user reads why in Portuguese; the log keeps SQLite's text for support.
[[noreturn]] void recusar(const SqliteException& e, const QString& path)
{
    DbErrorLog::write(QStringLiteral("Arquivo de banco de dados recusado (%1): %2").arg(QFileInfo(path).fileName(), e.toString()),
                      e.stackTrace());
    switch (e.primaryCode()) {
    case SQLITE_NOTADB:
        throw AppException(QStringLiteral("O arquivo não é um banco de dados válido."));
    case SQLITE_CORRUPT:
        throw AppException(QStringLiteral("O arquivo de banco de dados está corrompido."));
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
        throw AppException(QStringLiteral("Não foi possível abrir o arquivo de banco de dados."));
    default:
        throw AppException(QStringLiteral("O arquivo de banco de dados não pôde ser usado pelo sistema."));
    }
}

// The tables a new file of this build makes, read from a schema made in memory (the build's
// list of the system's tables may still lack a repository's own).
QSet<QString> tabelasDoSistema()
{
    // Lives in memory and goes away with this function, so neither the live file nor the candidate
    // is touched.
    Database memoria(QStringLiteral(":memory:"));
    Batch batch;
    CreationBatch::appendTables(batch);
    batch.commit(memoria);
    QSet<QString> nomes;
    for (const auto& t : SQFliteUtils::getAllTables(memoria)) nomes.insert(t.name);
    return nomes;
}

}  // namespace

void validar(const QString& path)
{
    // Tested first so that a missing path, or a folder, gets its own message instead of the
    // general one for a failed open.
    if (!QFileInfo(path).isFile()) throw AppException(QStringLiteral("Arquivo de banco de dados não encontrado."));
    try {
        Database db(path, Database::OpenMode::ReadOnly);
        // A file from elsewhere must not run code of its own through triggers or views.
        db.executeScript(QStringLiteral("PRAGMA trusted_schema = OFF;"));
        // SQLite answers with the single text "ok" or with descriptions of the damage, so any
        // other text means a damaged file.
        const QString check = db.scalar(QStringLiteral("PRAGMA integrity_check;")).toString();
        if (check != QStringLiteral("ok")) throw AppException(QStringLiteral("O arquivo de banco de dados está corrompido."));
        // An equal or older version passes here, as the later open brings an older file up to
        // date.
        if (db.userVersion() > SQFLiteHelper::kVersion)
            throw AppException(QStringLiteral("O banco de dados é de uma versão mais nova do sistema."));
        // The table test has to come first: counting rows of a missing table would raise an SQLite
        // error and lose this message. Rows marked as deleted do not count as a company.
        if (!SQFliteUtils::tableExists(db, QStringLiteral("dados_empresa")) ||
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa WHERE data_hora_deletado IS NULL")).toInt() == 0)
            throw AppException(QStringLiteral("O banco de dados não possui os dados da empresa."));
    } catch (const SqliteException& e) {
        recusar(e, path);
    }
}

std::shared_ptr<Database> abrirComoSistema(const QString& path)
{
    try {
        return SQFLiteHelper::abrir(path);
    } catch (const SqliteException& e) {
        recusar(e, path);
    }
}

void removerTriggersEViews(const QString& path)
{
    try {
        Database db(path, Database::OpenMode::ReadWrite);
        db.executeScript(QStringLiteral("PRAGMA trusted_schema = OFF;"));
        Transaction txn(db);
        for (const Row& r : db.query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view')"))) {
            const QString tipo = r.text(u"type") == QLatin1String("view") ? QStringLiteral("VIEW") : QStringLiteral("TRIGGER");
            // Dropping a view also drops the triggers on it, so a trigger from the list may
            // already be gone when its turn comes; IF EXISTS lets the loop go on.
            db.execute(QStringLiteral("DROP %1 IF EXISTS %2").arg(tipo, quoted(r.text(u"name"))));
        }
        txn.commit();
    } catch (const SqliteException& e) {
        recusar(e, path);
    }
}

void instalarEsquemaDoSistema(Database& db)
{
    // Built outside the try, so a failure to make the reference schema is not reported as a
    // refusal of the user's file.
    const QSet<QString> conhecidas = tabelasDoSistema();
    try {
        // Dropping a table must not reach other tables through their foreign keys.
        SQFLiteHelper::desabilitarForeignKeys(db);
        // SQLite ignores a change of foreign key enforcement inside a transaction, so it is
        // switched off before this one begins and on again after the commit.
        Transaction txn(db);
        for (const Row& r : db.query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view')"))) {
            const QString tipo = r.text(u"type") == QLatin1String("view") ? QStringLiteral("VIEW") : QStringLiteral("TRIGGER");
            db.execute(QStringLiteral("DROP %1 IF EXISTS %2").arg(tipo, quoted(r.text(u"name"))));
        }
        // A table stays when either list knows it: the schema made in memory or tabelaDoSistema.
        // It is dropped only when both lack it.
        for (const auto& t : SQFliteUtils::getAllTables(db))
            if (!conhecidas.contains(t.name) && !SQFLiteHelper::tabelaDoSistema(t.name)) db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(t.name)));
        // A trigger whose table the file lacks is left out, as the file could never fire it.
        Batch triggers;
        SQFLiteHelper::habilitarTriggers(triggers);
        triggers.commit(db, true);
        txn.commit();
        SQFLiteHelper::habilitarForeignKeys(db);
    } catch (const SqliteException& e) {
        recusar(e, db.path());
    }
}

}  // namespace DatabaseCandidate
