/*
 * Decides when a database file is due for a check, runs the check and remembers the outcome in two
 * marker files. marcarAberto writes the session marker and marcarFechado removes it, so one still
 * there at the next open means the session did not end normally. verificar renews the time marker
 * that precisaVerificar reads.
 */
#include "shared/sqflite/database_health.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#include "shared/sqflite/sqlite_database.h"

namespace DatabaseHealth {
namespace {

constexpr qint64 kIntervaloSegundos = 24 * 60 * 60;

void gravar(const QString& path, const QByteArray& conteudo)
{
    // QSaveFile replaces the target only on commit, so a write that fails leaves the former marker
    // whole.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size()) f.commit();
}

// Hidden files of their own, so listings of the folder (superseded copies, housekeeping) pass them by.
QString marca(const QString& dbPath, const char* sufixo)
{
    const QFileInfo db(dbPath);
    // For loja.db and ".aberto" this gives .loja.db.aberto in the same folder.
    return db.dir().filePath(QLatin1Char('.') + db.fileName() + QLatin1String(sufixo));
}

}  // namespace

QString marcaSessao(const QString& dbPath) { return marca(dbPath, ".aberto"); }

QString marcaVerificacao(const QString& dbPath) { return marca(dbPath, ".verificado"); }

bool precisaVerificar(const QString& dbPath)
{
    if (!QFileInfo(dbPath).isFile()) return false;  // a new file has nothing to check
    if (QFileInfo::exists(marcaSessao(dbPath))) return true;
    QFile f(marcaVerificacao(dbPath));
    // A time marker that is missing, unreadable or not a date makes the check due, so doubt leads
    // to a check.
    if (!f.open(QIODevice::ReadOnly)) return true;
    const QDateTime ultima = QDateTime::fromString(QString::fromLatin1(f.read(64).trimmed()), Qt::ISODate);
    if (!ultima.isValid()) return true;
    const qint64 passados = ultima.secsTo(QDateTime::currentDateTimeUtc());
    // A clock set back also counts as due.
    return passados < 0 || passados >= kIntervaloSegundos;
}

void verificar(Database& db)
{
    QStringList problemas;
    db.forEachRow(QStringLiteral("PRAGMA quick_check(20)"), {}, [&](const Row& r) { problemas << r.value(0).toString(); });
    // Sound files give exactly one row, "ok"; no rows at all also count as a failure.
    if (problemas != QStringList{QStringLiteral("ok")})
        throw SqliteException(SQLITE_CORRUPT, QStringLiteral("quick_check: ") + problemas.join(QStringLiteral("; ")));
    // Reached only after a pass, so a failed check leaves the old time in place.
    gravar(marcaVerificacao(db.path()), QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1());
}

void marcarAberto(const QString& dbPath)
{
    gravar(marcaSessao(dbPath), QByteArray::number(QCoreApplication::applicationPid()));
}

void marcarFechado(const QString& dbPath) { QFile::remove(marcaSessao(dbPath)); }

}  // namespace DatabaseHealth
