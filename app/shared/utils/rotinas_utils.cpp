/*
 * Clears old files at start-up in one pass over the temporary folder, the database folder and the
 * restore points. limparArquivosTemporarios drives it: aged temporary files go first, then three
 * carregar functions return lists of what may be deleted, and the joined list loses the live
 * database's names before anything on it is removed. Leftovers of an interrupted replacement go
 * last. The carregar functions delete nothing themselves, so a caller must apply the same name
 * filter before acting on their results.
 */
#include "shared/utils/rotinas_utils.h"

#include <cstdio>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_ponto_de_restauracao.h"

namespace RotinasUtils {
namespace {

void console(const QString& text) { std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData()); }

// daysTo counts the midnights crossed, not spans of 24 hours: a file written at 23:55 is one day
// old ten minutes later.
qint64 wholeDaysSince(const QFileInfo& f) { return f.lastModified().daysTo(QDateTime::currentDateTime()); }

// The newest of a group survives (the first listed wins a tie); the rest is returned.
QFileInfoList allButNewest(const QFileInfoList& group)
{
    // Without this return, removeAt(0) would run on an empty list.
    if (group.isEmpty()) return {};
    qsizetype keep = 0;
    for (qsizetype i = 1; i < group.size(); ++i)
        if (group[i].lastModified() > group[keep].lastModified()) keep = i;
    QFileInfoList out = group;
    out.removeAt(keep);
    return out;
}

}  // namespace

QString databaseDirectory() { return QFileInfo(SQFLiteHelper::getPath()).absolutePath(); }

QString temporaryDirectory()
{
    const QString dir = QDir::current().filePath(QStringLiteral("temp"));
    QDir().mkpath(dir);
    return dir;
}

void limparPdfTemporarios()
{
    QDirIterator it(temporaryDirectory(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        // Age is the only test here, so files of every extension go once they reach 30 days.
        if (wholeDaysSince(f) >= 30) QFile::remove(f.absoluteFilePath());
    }
}

QFileInfoList carregarBackupsParaDeletar()
{
    QFileInfoList out;
    QDirIterator it(temporaryDirectory(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        const QString ext = f.suffix().toLower();
        if ((ext == u"db" || ext == u"zip") && f.fileName().contains(u"backup", Qt::CaseInsensitive)) out << f;
    }
    return out;
}

QFileInfoList carregarBancosDeletados()
{
    QFileInfoList deletados, backups;
    const QDir dir(databaseDirectory());
    if (!dir.exists()) return {};
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
        // By name: a working folder whose path happens to say "backup" must not condemn every file.
        const QString name = f.fileName();
        // A name with both words counts as "deletado". Each group keeps its own newest file, so up
        // to two survive.
        if (name.contains(u"deletado")) deletados << f;
        else if (name.contains(u"backup")) backups << f;
    }
    return allButNewest(deletados) + allButNewest(backups);
}

QFileInfoList carregarPontosRestauracao()
{
    QFileInfoList entries = SQFlitePontoDeRestauracao::pontosRestauracao();
    // Two points can survive: the largest one under ten days old, then the newest of the others.
    // With recent points of 5, 9 and 7 MB, the 9 MB one is taken off the list first and the newer
    // of the remaining two stays as well. When none is recent, the index remains -1 and just the
    // newest is kept.
    qsizetype largestRecent = -1;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (wholeDaysSince(entries[i]) < 10 && (largestRecent < 0 || entries[i].size() > entries[largestRecent].size()))
            largestRecent = i;
    if (largestRecent >= 0) entries.removeAt(largestRecent);
    return allButNewest(entries);
}

void limparRestosDeSubstituicao()
{
    // What an interrupted restore or repair leaves beside the database: a candidate that was
    // never installed, with its journals. The live file and its own journals are not touched.
    const QString live = SQFLiteHelper::getPath();
    QString recuperado = live;
    // For a path ending in "x.db" this gives "x_recuperado.db" in the same folder.
    recuperado.replace(recuperado.lastIndexOf(QStringLiteral(".db")), 3, QStringLiteral("_recuperado.db"));
    for (const QString& base : {live + QStringLiteral(".restaurar"), recuperado})
        for (const char* s : {"", "-journal", "-wal", "-shm"}) {
            const QString f = base + QLatin1String(s);
            if (QFileInfo::exists(f) && !QFile::remove(f)) console(QStringLiteral("Falha ao deletar ") + f);
        }
}

void limparArquivosTemporarios(const std::function<void(const QString&)>& progresso)
{
    auto report = [&](const QString& t) {
        if (progresso) progresso(t);
    };
    try {
        report(QStringLiteral("Limpando arquivos temporários..."));
        limparPdfTemporarios();
        report(QStringLiteral("Verificando backups..."));
        QFileInfoList files = carregarBackupsParaDeletar() + carregarBancosDeletados() + carregarPontosRestauracao();
        // The live database and its companions ("quelvo_db.db-journal") are never touched.
        files.removeIf([](const QFileInfo& f) { return f.fileName().section(QLatin1Char('.'), 0, 0) == u"quelvo_db"; });
        // Counted after the filter, so the last progress text reads "n de n".
        const qsizetype n = files.size();
        for (qsizetype i = 0; i < n; ++i) {
            report(QStringLiteral("Deletando arquivos temporários %1 de %2...").arg(i + 1).arg(n));
            // A file that cannot be removed is printed and the loop goes on.
            if (!QFile::remove(files[i].absoluteFilePath())) console(QStringLiteral("Falha ao deletar ") + files[i].absoluteFilePath());
        }
        limparRestosDeSubstituicao();
    } catch (const std::exception& e) {
        // A std::exception from a step above, the progress callback included, skips the remaining
        // steps and ends here as console text.
        console(QString::fromUtf8(e.what()));
    }
}

}  // namespace RotinasUtils
