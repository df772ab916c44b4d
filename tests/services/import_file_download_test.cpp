/*
 * Runs the download service against a scripted HTTP server and checks either the file left on disk
 * or the message meant for the user. Answers are set on the server first, then download is called
 * with a URL on it, and the test reads the returned path or the text caught by message(). The temp
 * directory is shared by the steps of a test, so a check that it is empty relies on earlier files
 * being gone.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "fake_http_server.h"
#include "shared/services/import_file_download_service.h"
#include "work_dir_test.h"

using namespace test_support;

namespace {

class ImportFileDownloadTest : public WorkDirTest {
protected:
    // Only AppException is caught, so another exception type fails the test on its own. When
    // nothing is thrown the marker text comes back, which equals none of the expected messages.
    QString message(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("<sem erro>");
    }
    FakeHttpServer server;
    // The connectivity answer is injected, so the result does not depend on the machine's network;
    // the offline case passes a function that returns false.
    ImportFileDownloadService service{[] { return true; }};
};

}  // namespace

TEST_F(ImportFileDownloadTest, RecognisesTheKindByTheFirstBytes)
{
    struct Case {
        // An explicit length keeps the zero byte at which a plain C string would stop: the first
        // case has 20 bytes, the zero being the 16th. The second has the same text in 15 bytes,
        // without the zero, and is not taken for a database.
        QByteArray bytes;
        std::optional<QString> ext;
    } cases[] = {
        {QByteArray("SQLite format 3\0rest", 20), QStringLiteral("db")},
        {QByteArray("SQLite format 3", 15), std::nullopt},
        {QByteArray("\x89PNG\r\n", 6), QStringLiteral("png")},
        {QByteArray("\xff\xd8\xff\xe0", 4), QStringLiteral("jpeg")},
        {QByteArray("PK\x03\x04zipzip", 10), QStringLiteral("zip")},
        {QByteArray("<?xml version"), QStringLiteral("xml")},
        {QByteArray("\xef\xbb\xbf<?xml"), std::nullopt},
        {QByteArray("PK"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ImportFileDownloadService::getExt(c.bytes), c.ext) << c.bytes.toHex().toStdString();
    // Empty input is an error, unlike unknown bytes, which give nullopt.
    EXPECT_THROW(ImportFileDownloadService::getExt({}), AppException);
}

TEST_F(ImportFileDownloadTest, StoresARecognisedFileFollowingRedirects)
{
    const QByteArray db("SQLite format 3\0conteudo", 24);
    server.answer("GET", "/antigo", ScriptedAnswer(302, "").header("Location", server.baseUrl() + "/backup.db"));
    server.answer("GET", "/backup.db", ScriptedAnswer(200, db.toStdString(), "application/octet-stream"));
    const QString path = service.download(QString::fromStdString(server.baseUrl() + "/antigo"));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("download_")));
    EXPECT_TRUE(path.endsWith(QStringLiteral(".db")));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(pathOf(QStringLiteral("temp"))).absoluteFilePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), db);
}

TEST_F(ImportFileDownloadTest, EveryFailureHasItsMessage)
{
    // 204 is a success status but ends with the same message as 400, since it brings no file.
    struct Case {
        int status;
        std::string body;
        const char* expected;
    } cases[] = {
        // Fetched whole but neither a database nor a known kind: the link is fine, its file is not.
        {200, "ab", "O arquivo do link não é um backup válido."},
        {200, "texto qualquer, nem banco nem zip", "O arquivo do link não é um backup válido."},
        {401, "", "Sem permissão para realizar o download do arquivo."},
        {403, "", "Sem permissão para realizar o download do arquivo."},
        {404, "", "Link de download inválido ou inexistente."},
        {500, "", "O download não pode ser concluído no momento devido a um problema com o servidor."},
        {400, "", "Falha ao realizar o download do arquivo. Verifique o link de download."},
        {204, "", "Falha ao realizar o download do arquivo. Verifique o link de download."},
    };
    for (const Case& c : cases) {
        server.enqueue(ScriptedAnswer(c.status, c.body));
        EXPECT_EQ(message([&] { service.download(QString::fromStdString(server.baseUrl() + "/x")); }), QString::fromUtf8(c.expected))
            << c.status;
    }
    // The two 200 cases did deliver a body, so this also shows that rejected content does not stay
    // behind.
    EXPECT_TRUE(QDir(pathOf(QStringLiteral("temp"))).isEmpty());

    // The status is 200 but the connection drops during the answer: this must read as a connection
    // problem, not as an invalid file.
    server.enqueue(ScriptedAnswer(200, "corpo grande que cai").dropped());
    EXPECT_EQ(message([&] { service.download(QString::fromStdString(server.baseUrl() + "/x")); }),
              QStringLiteral("Não foi possível realizar o download. Verifique sua conexão com a internet."));

    ImportFileDownloadService offline([] { return false; });
    EXPECT_THROW(offline.download(QStringLiteral("http://127.0.0.1:1/x")), SemConexaoInternetBaseCentralizada);
}

// A backup larger than any answer (60 MB here, past the 50 MB of the REST answers) is written to
// disk whole; one past the download's limit is refused with that limit named, announced or not,
// and leaves nothing in the temporary folder.
TEST_F(ImportFileDownloadTest, ALargeBackupGoesToDiskAndOnePastTheLimitIsRefusedBySize)
{
    std::string grande("SQLite format 3\0", 16);
    // The first 16 bytes, zero included, stay as the database signature; the rest, up to
    // 62,914,560 bytes, is filler.
    grande.resize(60 * 1024 * 1024, 'b');
    server.enqueue(ScriptedAnswer(200, grande, "application/octet-stream"));
    const QString path = service.download(QString::fromStdString(server.baseUrl() + "/grande.db"));
    EXPECT_EQ(QFileInfo(path).size(), qint64(grande.size()));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE so that a mismatch does not print two 60 MB buffers.
        EXPECT_TRUE(f.readAll() == QByteArray::fromStdString(grande));
    }
    // The checks for an empty folder below look at the same temp directory, so this file has to go
    // first.
    QFile::remove(path);

    ImportFileDownloadService limitado([] { return true; }, 3 * 1024 * 1024);
    std::string acima("SQLite format 3\0", 16);
    // The limit is 3,145,728 bytes, so this body is one byte over. It starts with a valid
    // signature, which leaves the size as the ground for refusal.
    acima.resize(3 * 1024 * 1024 + 1, 'c');
    for (const bool anunciado : {true, false}) {
        SCOPED_TRACE(anunciado);
        ScriptedAnswer a(200, acima, "application/octet-stream");
        // A chunked answer carries no Content-Length, so the excess shows only as the body
        // arrives.
        server.enqueue(anunciado ? a : a.chunked());
        EXPECT_EQ(message([&] { limitado.download(QString::fromStdString(server.baseUrl() + "/acima.db")); }),
                  QStringLiteral("O arquivo do link excede o tamanho máximo de 3 MB para download."));
        EXPECT_TRUE(QDir(pathOf(QStringLiteral("temp"))).isEmpty());
    }
}
