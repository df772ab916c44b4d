/*
 * Builds zip archives through libzip, in the temporary folder or in memory, and reads them back
 * with a cap on the unpacked bytes. create and createWithDirectory check the target name, fill a
 * Writer and call close, the step that writes the file; if an exception comes first, the Writer's
 * destructor drops the pending archive. extract goes over the entries twice, first to check and
 * then to write, and deletes its own output when the second pass fails. The in-memory pair works
 * on libzip buffer sources, where the reference counts decide who frees what.
 */
#include "shared/utils/zip_utils.h"

#include <memory>
#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <zip.h>

#include "shared/exceptions/app_exception.h"
#include "shared/utils/temp_directory.h"

namespace ZipUtils {
namespace {

[[noreturn]] void fail(const QString& what, zip_t* za = nullptr)
{
    // The text belongs to the archive, which the caller's owner discards while the exception
    // unwinds, so it is copied before the throw.
    const QString detail = za ? QString::fromUtf8(zip_strerror(za)) : QString();
    throw AppException(detail.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, detail));
}

// Owns an archive opened for writing until it is closed (written) or discarded.
class Writer {
public:
    explicit Writer(const QString& path) : path_(path)
    {
        int error = 0;
        // ZIP_TRUNCATE ignores the entries of an archive already at this path; a reused name
        // starts empty instead of growing.
        za_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!za_) {
            zip_error_t ze;
            // A failed zip_open leaves a bare code and no archive to ask for a message. The text
            // must be copied before zip_error_fini frees it.
            zip_error_init_with_code(&ze, error);
            const QString text = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw AppException(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(path, text));
        }
    }
    ~Writer()
    {
        // Reached with an open handle when close was not called or failed; after a successful
        // close za_ is null and nothing is freed twice.
        if (za_) zip_discard(za_);
    }
    // A copy would discard the same handle a second time.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void addFile(const QFileInfo& file, const QString& entryName)
    {
        // Start 0 and length -1 mean the whole file. libzip reads the content when the archive is
        // closed, so the file has to stay in place until then.
        zip_source_t* src = zip_source_file(za_, QFile::encodeName(file.absoluteFilePath()).constData(), 0, -1);
        if (!src) fail(QStringLiteral("Não foi possível ler \"%1\"").arg(file.filePath()), za_);
        const zip_int64_t index = zip_file_add(za_, entryName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add takes over the source on success alone; after a failure it is still
            // ours to free.
            zip_source_free(src);
            fail(QStringLiteral("Não foi possível adicionar \"%1\"").arg(entryName), za_);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(za_, i, ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(za_, i, static_cast<time_t>(file.lastModified().toSecsSinceEpoch()), 0);
        // For Unix entries the mode sits in the upper 16 bits, with 0100000 marking a regular
        // file. Permissions 0644 give 0100644, which is 0x81A4, and the stored value is
        // 0x81A40000.
        zip_file_set_external_attributes(za_, i, 0, ZIP_OPSYS_UNIX, (0100000u | unixMode(file)) << 16);
    }

    void addDirectory(const QFileInfo& dir, const QString& entryName)
    {
        const zip_int64_t index = zip_dir_add(za_, entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        if (index < 0) fail(QStringLiteral("Não foi possível adicionar \"%1\"").arg(entryName), za_);
        zip_file_set_mtime(za_, static_cast<zip_uint64_t>(index),
                           static_cast<time_t>(dir.lastModified().toSecsSinceEpoch()), 0);
    }

    void close()
    {
        // A failed zip_close leaves the handle valid, so its error text can be read and the
        // destructor still discards it. A successful one frees the handle, hence the reset below.
        if (zip_close(za_) != 0) fail(QStringLiteral("Não foi possível gravar o arquivo compactado"), za_);
        za_ = nullptr;
        // libzip writes no file for an archive without entries: the caller still gets one.
        if (!QFileInfo::exists(path_)) writeNewFile(path_, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    }

private:
    static zip_uint32_t unixMode(const QFileInfo& file)
    {
        const QFile::Permissions p = file.permissions();
        zip_uint32_t mode = 0;
        const std::pair<QFile::Permission, zip_uint32_t> bits[] = {
            {QFile::ReadOwner, 0400}, {QFile::WriteOwner, 0200}, {QFile::ExeOwner, 0100},
            {QFile::ReadGroup, 040},  {QFile::WriteGroup, 020},  {QFile::ExeGroup, 010},
            {QFile::ReadOther, 04},   {QFile::WriteOther, 02},   {QFile::ExeOther, 01}};
        // Read and write for the owner plus read for the others add up as 0400 | 0200 | 040 | 04 =
        // 0644.
        for (const auto& [perm, bit] : bits)
            if (p.testFlag(perm)) mode |= bit;
        return mode;
    }

    QString path_;
    zip_t* za_ = nullptr;
};

QString archivePath(const QString& name)
{
    // A blank name has to be caught here: with the suffix added it would become ".zip", which
    // checkedPathInside accepts.
    if (name.trimmed().isEmpty()) throw AppException(QStringLiteral("Nome de arquivo inválido: \"\"."));
    return checkedPathInside(getCustomTemporaryDirectory(), name + QStringLiteral(".zip"));
}

// Adds everything under `dir`, folders before their contents; links are followed, but a folder
// already on the way down is not entered again.
void addTree(Writer& writer, const QDir& dir, const QString& prefix, std::set<QString>& onPath)
{
    // The canonical path resolves links, so a link back to a parent folder yields the parent's own
    // string and the insert fails. The link then remains in the archive as an empty folder entry.
    const QString canonical = QFileInfo(dir.absolutePath()).canonicalFilePath();
    if (!onPath.insert(canonical).second) return;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                    QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        const QString entryName = prefix + entry.fileName();
        // The trailing slash marks a folder entry and becomes the prefix of its contents, as in
        // "docs/" and "docs/a.txt". A broken link is neither folder nor file and is left out.
        if (entry.isDir()) {
            writer.addDirectory(entry, entryName + QLatin1Char('/'));
            addTree(writer, QDir(entry.absoluteFilePath()), entryName + QLatin1Char('/'), onPath);
        } else if (entry.isFile()) {
            writer.addFile(entry, entryName);
        }
    }
    // Removed on the way out, so that only the folders above the current one block an entry. A
    // folder reached through two sibling links is packed under both names.
    onPath.erase(canonical);
}

constexpr qint64 kFolgaDisco = 16 << 20;  // room left on the disk after an extraction

// Only flat names pass. An archive with folders, such as createWithDirectory makes, is therefore
// refused by extract as a whole.
bool isPlainEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return false;  // drive letter
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
    return name != QStringLiteral(".") && name != QStringLiteral("..");
}

}  // namespace

QString create(const QString& name, const QStringList& files)
{
    const QString path = archivePath(name);
    Writer writer(path);
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile()) throw AppException(QStringLiteral("Arquivo não encontrado: \"%1\".").arg(file));
        // Just the file name is stored, so "a/x.pdf" and "b/x.pdf" collide: zip_file_add refuses
        // the second one and the whole call throws.
        writer.addFile(info, info.fileName());
    }
    writer.close();
    return path;
}

QString createWithDirectory(const QStringList& folders, const QString& name)
{
    const QString path = archivePath(name);
    Writer writer(path);
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        if (!info.isDir()) throw AppException(QStringLiteral("Pasta não encontrada: \"%1\".").arg(folder));
        std::set<QString> onPath;
        addTree(writer, QDir(info.absoluteFilePath()), info.fileName() + QLatin1Char('/'), onPath);
    }
    writer.close();
    return path;
}

QStringList extract(const QString& archive, qint64 limiteBytes)
{
    const auto invalido = [] { return AppException(QStringLiteral("O arquivo compactado é inválido ou está danificado.")); };
    const auto grande = [limiteBytes] {
        return AppException(QStringLiteral("O conteúdo do arquivo compactado excede o limite de %1 MB para extração.")
                                .arg(limiteBytes / (1024 * 1024)));
    };
    if (!QFileInfo(archive).isFile()) throw AppException(QStringLiteral("Não foi possível ler \"%1\".").arg(archive));
    int code = 0;
    // Read from the file as it goes: neither the archive nor an entry is ever held whole in memory.
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!za) throw invalido();
    // Discard, not close, because there is nothing to write back; it runs on the normal return and
    // on every throw below.
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(za, zip_discard);

    const QString folder = getCustomTemporaryDirectory();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // Every name and declared size is checked before the first byte is written.
    QStringList targets;
    qint64 declarado = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // A null name becomes empty, which isPlainEntryName refuses.
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!isPlainEntryName(name))
            throw AppException(QStringLiteral("Entrada recusada no arquivo compactado: \"%1\".").arg(name));
        targets << checkedPathInside(folder, name);
        zip_stat_t st;
        zip_stat_init(&st);
        // Without ZIP_STAT_SIZE the size field has no meaning, so the entry counts as damaged.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) throw invalido();
        // The single size is compared first, still unsigned, so a huge value is refused before the
        // cast could make it negative. With a limit of 100, entries of 60 and 50 fail at the
        // second, as 110 exceeds it.
        if (st.size > static_cast<zip_uint64_t>(limiteBytes) || declarado + static_cast<qint64>(st.size) > limiteBytes)
            throw grande();
        declarado += static_cast<qint64>(st.size);
    }
    const QStorageInfo disco(folder);
    // A negative bytesAvailable means the free space is unknown; the test is then skipped.
    if (disco.isValid() && disco.bytesAvailable() >= 0 && disco.bytesAvailable() < declarado + kFolgaDisco)
        throw AppException(QStringLiteral("Não há espaço livre suficiente no disco para extrair o arquivo compactado."));

    // The sizes an archive declares may lie: the bytes are counted as they come.
    qint64 escrito = 0;
    QStringList written;
    // Does not return: it deletes the files this call has created and throws. The code after each
    // use relies on that, for instance on entry not being null.
    const auto abandonar = [&written](const AppException& e) {
        for (const QString& f : std::as_const(written)) QFile::remove(f);
        throw e;
    };
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString& target = targets[i];
        QFile::remove(target);  // a link planted there is replaced, not followed
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            abandonar(AppException(QStringLiteral("Não foi possível gravar \"%1\".").arg(target)));
        // Listed only once the open has succeeded, so abandonar does not delete a file this call
        // did not create.
        written << target;
        zip_file_t* entry = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!entry) abandonar(invalido());
        char buffer[64 * 1024];
        zip_int64_t n = 0;
        bool falhou = false;
        bool excedeu = false;
        while ((n = zip_fread(entry, buffer, sizeof buffer)) > 0) {
            escrito += n;
            // Counted over all entries and tested before the write. With a limit of 100,000 bytes,
            // the first full buffer of 65,536 is written and a second one, making 131,072, is not.
            if (escrito > limiteBytes) {
                excedeu = true;
                break;
            }
            if (out.write(buffer, n) != n) {
                falhou = true;
                break;
            }
        }
        zip_fclose(entry);
        // Closing flushes the buffered bytes, so out.error() is read afterwards; the file is also
        // closed before abandonar removes it.
        out.close();
        if (excedeu) abandonar(grande());
        // A negative n is a read failure, which includes a checksum mismatch found at the end of
        // the entry.
        if (n < 0) abandonar(invalido());
        if (falhou || out.error() != QFileDevice::NoError)
            abandonar(AppException(QStringLiteral("Não foi possível gravar \"%1\".").arg(target)));
    }
    return targets;
}

QByteArray createInMemory(const QString& entryName, const QByteArray& content)
{
    if (!isPlainEntryName(entryName)) throw AppException(QStringLiteral("Nome de entrada inválido: \"%1\".").arg(entryName));
    zip_error_t ze;
    zip_error_init(&ze);
    // The archive is written into this source, which outlives the archive handle.
    zip_source_t* destino = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!destino) throw AppException(QStringLiteral("Não foi possível criar o arquivo compactado."));
    // A second reference: the archive takes one and gives it up in zip_close, while guardaDestino
    // holds the other so the finished bytes can still be read.
    zip_source_keep(destino);
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> guardaDestino(destino, zip_source_free);
    zip_t* za = zip_open_from_source(destino, ZIP_TRUNCATE, &ze);
    if (!za) {
        zip_error_fini(&ze);
        zip_source_free(destino);  // the reference the archive would have taken
        throw AppException(QStringLiteral("Não foi possível criar o arquivo compactado."));
    }
    zip_error_fini(&ze);
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(za, zip_discard);
    // Read in place (not freed by libzip) until the archive is closed.
    zip_source_t* origem = zip_source_buffer(za, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
    if (!origem) fail(QStringLiteral("Não foi possível criar o arquivo compactado"), za);
    const zip_int64_t index = zip_file_add(za, entryName.toUtf8().constData(), origem, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(origem);
        fail(QStringLiteral("Não foi possível adicionar \"%1\"").arg(entryName), za);
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    if (zip_close(za) != 0) fail(QStringLiteral("Não foi possível criar o arquivo compactado"), za);
    // zip_close has freed the archive, so the guard must let go of it; before this point the guard
    // cleans up after each throw.
    guard.release();

    QByteArray out;
    // Opened for reading only now, since the source holds the finished archive once zip_close has
    // succeeded.
    if (zip_source_open(destino) != 0) throw AppException(QStringLiteral("Não foi possível ler o arquivo compactado."));
    char buffer[64 * 1024];
    zip_int64_t n = 0;
    while ((n = zip_source_read(destino, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<qsizetype>(n));
    zip_source_close(destino);
    if (n < 0) throw AppException(QStringLiteral("Não foi possível ler o arquivo compactado."));
    return out;
}

std::optional<QByteArray> firstEntryInMemory(const QByteArray& archive, qint64 limiteBytes)
{
    const auto invalido = [] { return AppException(QStringLiteral("O arquivo compactado é inválido ou está danificado.")); };
    zip_error_t ze;
    zip_error_init(&ze);
    // The bytes are used in place, so archive has to outlive the handle, which guard ends before
    // the function returns.
    zip_source_t* src = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &ze);
    if (!src) {
        zip_error_fini(&ze);
        throw invalido();
    }
    // ZIP_CHECKCONS adds consistency checks and makes the open fail when they do.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    zip_error_fini(&ze);
    if (!za) {
        // A failed open leaves the source with us; after a successful one the archive owns it and
        // guard frees both.
        zip_source_free(src);
        throw invalido();
    }
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(za, zip_discard);
    // No entries gives nullopt, while a first entry without content gives an empty array.
    if (zip_get_num_entries(za, 0) <= 0) return std::nullopt;
    zip_file_t* entry = zip_fopen_index(za, 0, 0);
    if (!entry) throw invalido();
    // The declared size may lie: the bytes are counted as they come.
    QByteArray out;
    char buffer[64 * 1024];
    zip_int64_t n = 0;
    bool excedeu = false;
    while ((n = zip_fread(entry, buffer, sizeof buffer)) > 0) {
        // Tested before the append, so out does not grow past the limit; content of exactly
        // limiteBytes is accepted.
        if (out.size() + n > limiteBytes) {
            excedeu = true;
            break;
        }
        out.append(buffer, static_cast<qsizetype>(n));
    }
    // Closed ahead of the throws below, so neither error path leaves the entry open.
    zip_fclose(entry);
    if (excedeu)
        throw AppException(QStringLiteral("O conteúdo do arquivo compactado excede o limite de %1 MB para extração.")
                               .arg(limiteBytes / (1024 * 1024)));
    if (n < 0) throw invalido();
    return out;
}

bool isZip(const QByteArray& bytes)
{
    // The second signature is that of an archive without entries, which is what Writer::close
    // writes as a 22-byte record. Just the first four bytes are compared, so true does not mean
    // the archive can be opened.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

}  // namespace ZipUtils
