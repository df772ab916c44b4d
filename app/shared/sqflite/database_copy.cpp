/*
 * Makes a whole copy of the database file beside it before an upgrade. The pages go through
 * SQLite's backup API into a file with a temporary name, which is synced and then renamed, so a
 * file with the final name is a finished copy. A failure on the way removes the temporary file
 * with its companions and ends in falhar, which throws the AppException.
 */
#include "shared/sqflite/database_copy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "shared/exceptions/app_exception.h"
#include "shared/utils/arquivos_privados.h"

namespace DatabaseCopy {
namespace {

[[noreturn]] void falhar(const QString& motivo)
{
    throw AppException(QStringLiteral("Não foi possível copiar o banco de dados antes de atualizá-lo: ") + motivo);
}

// The user reads why in Portuguese, never SQLite's English text.
QString motivoDe(int rc, const QString& destino)
{
    // The low byte is the primary code, so extended codes share its message: 778 (a failed write)
    // & 0xff gives 10, SQLITE_IOERR. The default case shows the full code.
    switch (rc & 0xff) {
    case SQLITE_FULL: return QStringLiteral("não há espaço livre no disco.");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY: return QStringLiteral("não foi possível criar o arquivo %1.").arg(destino);
    case SQLITE_IOERR: return QStringLiteral("erro de leitura ou gravação no disco.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("o banco de dados está em uso por outro programa.");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return QStringLiteral("o banco de dados está danificado.");
    case SQLITE_NOMEM: return QStringLiteral("memória insuficiente.");
    default: return QStringLiteral("erro %1 do SQLite.").arg(rc);
    }
}

void removerComCompanheiros(const QString& base)
{
    // The empty suffix is the file itself. A journal left behind must go too, or SQLite could
    // apply it to a new file of the same name.
    for (const char* s : {"", "-journal", "-wal", "-shm"}) QFile::remove(base + QLatin1String(s));
}

}  // namespace

QString nomeDaCopia(int versao)
{
    return QStringLiteral("quelvo_db_backup_versao_%1_%2.db")
        .arg(versao)
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

QString nomeTemporario() { return QStringLiteral("copia_antes_da_atualizacao.tmp"); }

QString copiarAntesDeAtualizar(const QString& arquivo, int versao, const std::function<void()>& aoCopiar)
{
    const QDir pasta = QFileInfo(arquivo).absoluteDir();
    const QString temporario = pasta.filePath(nomeTemporario());
    removerComCompanheiros(temporario);
    // The removal reports nothing, so this test finds a file that could not be deleted, such as
    // one held open by another program.
    if (QFileInfo::exists(temporario)) falhar(QStringLiteral("não foi possível remover o arquivo %1.").arg(temporario));

    sqlite3* origem = nullptr;
    sqlite3* destino = nullptr;
    auto fechar = [&] {
        // SQLite can hand out a connection even when opening fails, so both are closed on failure
        // as well; closing a null one does nothing.
        sqlite3_close_v2(destino);
        sqlite3_close_v2(origem);
        destino = origem = nullptr;
    };
    // Read-write only so a file in WAL mode opens; nothing is written to it.
    int rc = sqlite3_open_v2(arquivo.toUtf8().constData(), &origem, SQLITE_OPEN_READWRITE, nullptr);
    // The copy holds the shop's data as the file does: the owner's alone.
    ArquivosPrivados::criarArquivo(temporario);
    if (rc == SQLITE_OK) rc = sqlite3_open_v2(temporario.toUtf8().constData(), &destino, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        fechar();
        removerComCompanheiros(temporario);
        falhar(motivoDe(rc, temporario));
    }
    // The copy's own journal stays off: it is a new file, worthless until renamed.
    sqlite3_exec(destino, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(destino, "main", origem, "main");
    if (!backup) {
        // A failed init leaves its error on the destination connection, so it has to be read
        // before fechar.
        rc = sqlite3_extended_errcode(destino);
    } else {
        bool avisado = false;
        // In steps, so the source is never held for the whole copy at once.
        do {
            rc = sqlite3_backup_step(backup, 4096);
            // The caller is told once, after the first step that succeeds, so a copy that fails at
            // once never announces itself.
            if (!avisado && aoCopiar && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
                avisado = true;
                aoCopiar();
            }
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        const int fim = sqlite3_backup_finish(backup);
        // The result of finish counts only after a complete copy; otherwise the error of the step
        // is kept.
        if (rc == SQLITE_DONE) rc = fim;
    }
    // The copied header brings along the WAL mode of the source. Going back to DELETE leaves a
    // copy that stands in one file, without a -wal beside it.
    if (rc == SQLITE_OK || rc == SQLITE_DONE) rc = sqlite3_exec(destino, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
    // Closed before the rename, since Windows does not rename a file that is still open.
    fechar();
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        removerComCompanheiros(temporario);
        falhar(motivoDe(rc, temporario));
    }
    // The whole copy reaches the disk before it takes its final name.
    {
        QFile f(temporario);
        if (f.open(QIODevice::ReadWrite)) {
            // flush empties Qt's own buffer; outside Windows, fsync then asks the system to write
            // the pages that synchronous = OFF left in its cache.
            f.flush();
#ifndef _WIN32
            ::fsync(f.handle());
#endif
        }
    }
    const QString final = pasta.filePath(nomeDaCopia(versao));
    // QFile::rename does not overwrite. The name changes once a second, so a second copy of the
    // same version within that second replaces the first.
    QFile::remove(final);
    if (!QFile::rename(temporario, final)) {
        removerComCompanheiros(temporario);
        falhar(QStringLiteral("não foi possível renomear o arquivo %1.").arg(temporario));
    }
    return final;
}

}  // namespace DatabaseCopy
