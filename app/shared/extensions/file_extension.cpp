/*
 * Copies files, measures their age, and selects them by date, size, extension or name. The folder
 * search first collects the regular files, then filters them with the same extension and name
 * tests offered to callers. Copy and age failures throw through one helper, whereas a missing
 * folder just gives an empty list.
 */
#include "shared/extensions/file_extension.h"

#include <QDirIterator>
#include <QFile>

#include "shared/exceptions/app_exception.h"

namespace {

// Keeps the point: "copia.backup.zip" gives ".zip". A name without a point gives an empty string.
QString fileExtensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

[[noreturn]] void failFileExtension(const QFile& file)
{
    throw AppException(QStringLiteral("Erro no arquivo \"%1\": %2").arg(file.fileName(), file.errorString()));
}

}  // namespace

void FileExtension::copyFromOtherFile(const QString& destino, const QString& origem)
{
    QFile in(origem);
    if (!in.open(QIODevice::ReadOnly)) failFileExtension(in);
    QFile out(destino);
    // Opened only after the source has opened, because truncation would otherwise empty the
    // destination even when there is nothing to copy.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) failFileExtension(out);
    constexpr qint64 kChunk = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) failFileExtension(in);
        if (out.write(chunk) != chunk.size()) failFileExtension(out);
    }
    // Writes are buffered, so a failure such as a full disk may surface only here.
    if (!out.flush()) failFileExtension(out);
}

qint64 FileExtension::daysSinceLastModified(const QString& path, const QDateTime& agora)
{
    const QFileInfo info(path);
    if (!info.exists()) failFileExtension(QFile(path));
    // Integer division drops the partial day: 47 hours count as 1. A modification time later than
    // `agora` gives zero or a negative number.
    return info.lastModified().msecsTo(agora) / (24LL * 60 * 60 * 1000);
}

QString FileExtension::nameWithoutExtension(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

std::optional<QFileInfo> ListFileExtension::mostRecent(const QList<QFileInfo>& files)
{
    std::optional<QFileInfo> best;
    // The strict comparison keeps the earlier entry on a tie.
    for (const auto& f : files)
        if (!best || f.lastModified() > best->lastModified()) best = f;
    return best;
}

std::optional<QFileInfo> ListFileExtension::biggest(const QList<QFileInfo>& files)
{
    std::optional<QFileInfo> best;
    for (const auto& f : files)
        if (!best || f.size() > best->size()) best = f;
    return best;
}

bool FileSystemEntityExtension::isOfExtension(const QString& path, const QString& extensao)
{
    return fileExtensionOf(path).toLower() == extensao.toLower();
}

bool FileSystemEntityExtension::nameContains(const QString& path, const QString& texto)
{
    return QFileInfo(path).fileName().toLower().contains(texto.toLower());
}

QList<QFileInfo> DirectoryExtension::buscarArquivos(const QString& pasta, const QStringList& extensoes, const QString& nome)
{
    QList<QFileInfo> kept;
    if (!QFileInfo(pasta).isDir()) return kept;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isFile() && !info.isSymLink()) kept.append(info);
    }
    const bool porNome = !nome.isEmpty();
    if (extensoes.isEmpty()) {
        if (!porNome) return kept;
        QList<QFileInfo> out;
        for (const auto& f : kept)
            if (FileSystemEntityExtension::nameContains(f.filePath(), nome)) out.append(f);
        return out;
    }
    QList<QFileInfo> out;
    // Extensions form the outer loop, which groups the result in their order; an extension listed
    // twice, even in another letter case, returns its files twice.
    for (const auto& ext : extensoes)
        for (const auto& f : kept)
            if (FileSystemEntityExtension::isOfExtension(f.filePath(), ext) &&
                (!porNome || FileSystemEntityExtension::nameContains(f.filePath(), nome)))
                out.append(f);
    return out;
}
