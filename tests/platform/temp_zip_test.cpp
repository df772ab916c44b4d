/*
 * Exercises the temporary-folder functions and ZipUtils on real files, using libzip directly as a
 * second reader and writer of archives. A test puts files or links in the working directory, runs
 * one operation and inspects the disk. temp() gives paths in the folder where create() writes and
 * extract() unpacks, and rawArchive() builds archives with entry names chosen freely. Because the
 * cases of one test share that folder, loops delete what a round may have left before the next
 * result is judged. Refusals are expected as AppException.
 */
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

#include "platform_fakes.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/temp_directory.h"
#include "shared/utils/zip_utils.h"
#include "work_dir_test.h"

using namespace platform_test;

namespace {

class TempZipTest : public test_support::WorkDirTest {
protected:
    // The folder string ends in a slash, so the name is simply appended; without a name this is
    // the folder itself. Going through getCustomTemporaryDirectory() also creates the folder when
    // it is missing, so a test can write to the result at once.
    QString temp(const QString& name = {}) const { return getCustomTemporaryDirectory() + name; }

    // Entry names as the archive lists them.
    static QStringList entries(const QString& archive)
    {
        int error = 0;
        zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
        // A marker instead of an empty list, so that an unreadable file is not mistaken for an
        // archive without entries.
        if (!za) return {QStringLiteral("<unreadable>")};
        QStringList names;
        // Names are listed in index order, so the comparisons in the tests check the order of
        // entries too. Each name is copied into a QString before zip_close() frees the archive's
        // memory.
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names << QString::fromUtf8(zip_get_name(za, i, 0));
        zip_close(za);
        return names;
    }

    // An archive with raw entry names, as a hostile or careless tool would write them.
    QString rawArchive(const QString& name, const std::vector<std::pair<const char*, QByteArray>>& items)
    {
        const QString path = pathOf(name);
        int error = 0;
        // ZIP_TRUNCATE drops what an earlier call left under the same name; the loop over hostile
        // names reuses one file and must not pile up entries.
        zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto& [entry, bytes] : items) {
            // libzip reads the sources only at zip_close(), so the bytes must outlive this loop
            // round. The final 1 passed to zip_source_buffer() makes the source own the malloc'd
            // copy and free it. The extra byte keeps the allocation above zero for empty content.
            auto* copy = static_cast<char*>(malloc(size_t(bytes.size()) + 1));
            memcpy(copy, bytes.constData(), size_t(bytes.size()));
            zip_source_t* src = zip_source_buffer(za, copy, zip_uint64_t(bytes.size()), 1);
            // A trailing slash means a directory entry, which takes no data, so the source is
            // freed here together with its copy. In the other branch zip_file_add() takes the
            // source over. The name must not be empty, as back() needs a character.
            if (std::string(entry).back() == '/') {
                zip_source_free(src);
                zip_dir_add(za, entry, 0);
            } else {
                zip_file_add(za, entry, src, 0);
            }
        }
        // Closing is the step that writes the archive to disk.
        zip_close(za);
        return path;
    }

    static void setAge(const QString& path, const QDateTime& modified)
    {
        QFile f(path);
        // ReadWrite opens the file without truncating it. A failed ASSERT leaves only this helper,
        // not the calling test, and requires it to return void.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
};

TEST_F(TempZipTest, TemporaryFolderIsUnderTheWorkingDirectoryAndMadeOnDemand)
{
    // Removed first, so that the check below proves the call itself creates the folder.
    QDir(pathOf(QStringLiteral("temp"))).removeRecursively();
    const QString folder = getCustomTemporaryDirectory();
    EXPECT_EQ(folder, QDir::currentPath() + QStringLiteral("/temp/"));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A file where the folder should be cannot become a folder.
    QDir(folder).removeRecursively();
    writeFile(pathOf(QStringLiteral("temp")), "x");
    try {
        getCustomTemporaryDirectory();
        FAIL() << "expected a failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível obter o diretório temporário personalizado."));
    }
}

TEST_F(TempZipTest, CleanUpDeletesFilesThirtyWholeDaysOldAtAnyDepthAndKeepsFolders)
{
    // One instant serves for ageing the files and for the call, which makes the boundary exact: 30
    // * 86400 = 2592000 seconds is old enough, 3600 seconds less (29 days and 23 hours) is not.
    const QDateTime now = QDateTime::currentDateTime();
    QDir().mkpath(temp(QStringLiteral("sub/deeper")));
    struct Case {
        const char* file;
        qint64 ageSeconds;
        bool deleted;
    } cases[] = {
        {"exactly30.txt", 30LL * 86400, true},
        {"sub/old.txt", 45LL * 86400, true},
        {"sub/deeper/old.txt", 31LL * 86400, true},
        {"almost.txt", 30LL * 86400 - 3600, false},
        {"sub/new.txt", 60, false},
    };
    for (const Case& c : cases) {
        writeFile(temp(QString::fromLatin1(c.file)), "x");
        setAge(temp(QString::fromLatin1(c.file)), now.addSecs(-c.ageSeconds));
    }
    deleteTempFilesExcess(now);
    for (const Case& c : cases) EXPECT_EQ(!QFile::exists(temp(QString::fromLatin1(c.file))), c.deleted) << c.file;
    // The only file in this folder has been deleted by now, so an emptied folder is shown to stay.
    EXPECT_TRUE(QFileInfo(temp(QStringLiteral("sub/deeper"))).isDir());
}

TEST_F(TempZipTest, CleanUpDoesNotFollowLinksOutOfTheFolder)
{
    const QDateTime now = QDateTime::currentDateTime();
    QDir().mkpath(pathOf(QStringLiteral("outside")));
    writeFile(pathOf(QStringLiteral("outside/keep.db")), "x");
    setAge(pathOf(QStringLiteral("outside/keep.db")), now.addDays(-90));
    // The 90-day-old file is reachable from the temporary folder only through this link, so a walk
    // that followed links would delete it.
    ASSERT_TRUE(QFile::link(pathOf(QStringLiteral("outside")), temp(QStringLiteral("link"))));
    deleteTempFilesExcess(now);
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("outside/keep.db"))));
}

TEST_F(TempZipTest, CreateMakesOneDeflatedEntryPerFileByBaseNameAndOverwrites)
{
    QDir().mkpath(pathOf(QStringLiteral("a")));
    // Stored as they are, 5000 bytes would exceed the 1000-byte bound below. The folder "a" shows
    // that the directory part is left out of the entry name.
    writeFile(pathOf(QStringLiteral("a/registro1.txt")), QByteArray(5000, 'x'));
    writeFile(pathOf(QStringLiteral("registro2.txt")), "segundo");
    const QString zip =
        ZipUtils::create(QStringLiteral("Registros PAF-NFC-e"),
                         {pathOf(QStringLiteral("a/registro1.txt")), pathOf(QStringLiteral("registro2.txt"))});
    EXPECT_EQ(zip, temp(QStringLiteral("Registros PAF-NFC-e.zip")));
    EXPECT_EQ(entries(zip), (QStringList{QStringLiteral("registro1.txt"), QStringLiteral("registro2.txt")}));
    EXPECT_LT(QFileInfo(zip).size(), 1000) << "entries are deflated";

    // Had create() appended to the existing archive, two names would be listed.
    ZipUtils::create(QStringLiteral("Registros PAF-NFC-e"), {pathOf(QStringLiteral("registro2.txt"))});
    EXPECT_EQ(entries(zip), QStringList{QStringLiteral("registro2.txt")});
}

TEST_F(TempZipTest, CreateRefusesAnArchiveNameThatLeavesTheFolder)
{
    writeFile(pathOf(QStringLiteral("f.txt")), "x");
    // "../fora" would end up beside the temporary folder, which is where the check after the loop
    // looks.
    for (const char* name : {"../fora", "sub/fora", ""})
        EXPECT_THROW(ZipUtils::create(QString::fromLatin1(name), {pathOf(QStringLiteral("f.txt"))}), AppException) << name;
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("fora.zip"))));
}

TEST_F(TempZipTest, CreateWithDirectoryNamesEntriesByFolderAndRelativePath)
{
    QDir().mkpath(pathOf(QStringLiteral("export/xml/2024")));
    writeFile(pathOf(QStringLiteral("export/xml/2024/a.xml")), "<a/>");
    writeFile(pathOf(QStringLiteral("export/xml/b.xml")), "<b/>");
    // Names begin with the given folder's own name, so "export" does not appear, and the subfolder
    // has an entry of its own before its file.
    const QString zip = ZipUtils::createWithDirectory({pathOf(QStringLiteral("export/xml"))}, QStringLiteral("xmls"));
    EXPECT_EQ(entries(zip), (QStringList{QStringLiteral("xml/2024/"), QStringLiteral("xml/2024/a.xml"),
                                         QStringLiteral("xml/b.xml")}));
}

TEST_F(TempZipTest, ExtractRoundTripsAndReplacesExistingFiles)
{
    writeFile(pathOf(QStringLiteral("backup.db")), "conteudo novo");
    const QString zip = ZipUtils::create(QStringLiteral("backup"), {pathOf(QStringLiteral("backup.db"))});
    // Longer than the new content, so overwriting without truncating would leave a tail that the
    // comparison reveals.
    writeFile(temp(QStringLiteral("backup.db")), "antigo, bem mais longo que o novo");
    const QStringList files = ZipUtils::extract(zip);
    ASSERT_EQ(files, QStringList{temp(QStringLiteral("backup.db"))});
    EXPECT_EQ(readFile(files.first()), QByteArray("conteudo novo"));
}

TEST_F(TempZipTest, ExtractReplacesALinkInsteadOfWritingThroughIt)
{
    writeFile(pathOf(QStringLiteral("alvo.db")), "original");
    ASSERT_TRUE(QFile::link(pathOf(QStringLiteral("alvo.db")), temp(QStringLiteral("x.db"))));
    ZipUtils::extract(rawArchive(QStringLiteral("a.zip"), {{"x.db", "novo"}}));
    EXPECT_EQ(readFile(pathOf(QStringLiteral("alvo.db"))), QByteArray("original"));
    EXPECT_FALSE(QFileInfo(temp(QStringLiteral("x.db"))).isSymLink());
    EXPECT_EQ(readFile(temp(QStringLiteral("x.db"))), QByteArray("novo"));
}

TEST_F(TempZipTest, ExtractRefusesEntriesOutsideOrBelowTheFolderAndWritesNothing)
{
    // The last name climbs out only after entering a folder: "a/../../x.db" resolves to "../x.db".
    // A plain subfolder is refused as well, though it would stay inside.
    const char* hostile[] = {"../x.db", "/tmp/quelvo_abs.db", "sub/x.db", "pasta/", "..\\x.db", "C:x.db", "a/../../x.db"};
    for (const char* name : hostile) {
        SCOPED_TRACE(name);
        // The good entry comes first, so an extraction that checked each name just before writing
        // it would already have produced bom.db.
        const QString zip = rawArchive(QStringLiteral("hostil.zip"), {{"bom.db", "ok"}, {name, "mau"}});
        QFile::remove(temp(QStringLiteral("bom.db")));
        EXPECT_THROW(ZipUtils::extract(zip), AppException);
        EXPECT_FALSE(QFile::exists(temp(QStringLiteral("bom.db")))) << "nothing is written before every name passed";
        EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("x.db"))));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/quelvo_abs.db")));
    }
}

// A ZIP is streamed to disk under a size limit: a declared size above it is refused before the
// first byte is written (a few KiB claiming gigabytes never reach memory or disk), and a size
// that lies is caught while the bytes come.
TEST_F(TempZipTest, ExtractRefusesEntriesAboveTheLimitWhateverTheyDeclare)
{
    // 8388608 equal bytes, which deflate to a few KiB.
    const QByteArray zeros(8 << 20, '\0');
    const auto forge = [&](const QString& name, quint32 declared) {
        const QString zip = rawArchive(name, {{"backup.db", zeros}});
        QFile f(zip);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Writes the size in little-endian order: 1000 is 0x3E8 and becomes E8 03 00 00.
        const auto put = [&](qsizetype at) {
            for (int i = 0; i < 4; ++i) bytes[at + i] = char((declared >> (8 * i)) & 0xff);
        };
        // The uncompressed size lies 22 bytes into the local header and 24 bytes into the central
        // directory header. Both are patched so that they agree; with a single entry the first
        // match of each signature is the right one.
        put(bytes.indexOf(QByteArray("PK\x03\x04", 4)) + 22);
        put(bytes.indexOf(QByteArray("PK\x01\x02", 4)) + 24);
        f.seek(0);
        f.write(bytes);
        return zip;
    };
    const QString limite = QStringLiteral("O conteúdo do arquivo compactado excede o limite de ");
    // An empty "starts" accepts whatever text the AppException has. The third archive declares
    // 1000 bytes, under its limit of 1048576, so only the bytes actually unpacked can give it
    // away.
    const struct {
        const char* name;
        QString zip;
        qint64 limit;
        QString starts;
    } cases[] = {
        {"claims 3.75 GiB, default limit", forge(QStringLiteral("gigante.zip"), 0xF0000000u), ZipUtils::kLimiteExtracao, limite},
        {"honest 8 MiB, 1 MiB limit", rawArchive(QStringLiteral("honesto.zip"), {{"backup.db", zeros}}), 1 << 20, limite},
        {"claims 1000 bytes, holds 8 MiB", forge(QStringLiteral("mentiroso.zip"), 1000), 1 << 20, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(QFileInfo(c.zip).size(), 64 << 10);
        try {
            ZipUtils::extract(c.zip, c.limit);
            ADD_FAILURE() << "extracted";
        } catch (const AppException& e) {
            if (!c.starts.isEmpty()) EXPECT_TRUE(e.message().startsWith(c.starts)) << e.message().toStdString();
            // Text such as that of std::bad_alloc would mean that the declared size had been
            // reserved in memory.
            EXPECT_FALSE(e.message().contains(QStringLiteral("alloc"))) << e.message().toStdString();
        }
        const QFileInfo written(temp(QStringLiteral("backup.db")));
        // A remainder of up to the 1000 bytes declared by the third archive is tolerated; it is
        // removed before the next case.
        EXPECT_TRUE(!written.exists() || written.size() <= 1000) << written.size();
        QFile::remove(written.filePath());
    }
    // Under the limit the same entry comes out whole.
    ZipUtils::extract(rawArchive(QStringLiteral("ok.zip"), {{"backup.db", zeros}}), 16 << 20);
    // 16 MiB allowed against 8 MiB held: the strong compression alone is no ground for refusal.
    EXPECT_EQ(QFileInfo(temp(QStringLiteral("backup.db"))).size(), zeros.size());
}

TEST_F(TempZipTest, ExtractOfSomethingThatIsNoArchiveFails)
{
    writeFile(pathOf(QStringLiteral("nada.zip")), "not a zip");
    EXPECT_THROW(ZipUtils::extract(pathOf(QStringLiteral("nada.zip"))), AppException);
    EXPECT_THROW(ZipUtils::extract(pathOf(QStringLiteral("ausente.zip"))), AppException);
}

}  // namespace
