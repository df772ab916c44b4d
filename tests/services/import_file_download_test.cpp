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
    ImportFileDownloadService service{[] { return true; }};
};

}  // namespace

TEST_F(ImportFileDownloadTest, RecognisesTheKindByTheFirstBytes)
{
    struct Case {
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
    struct Case {
        int status;
        std::string body;
        const char* expected;
    } cases[] = {
        {200, "ab", "Falha ao realizar o download do arquivo. Verifique o link de download."},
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
    EXPECT_TRUE(QDir(pathOf(QStringLiteral("temp"))).isEmpty());

    server.enqueue(ScriptedAnswer(200, "corpo grande que cai").dropped());
    EXPECT_EQ(message([&] { service.download(QString::fromStdString(server.baseUrl() + "/x")); }),
              QStringLiteral("Não foi possível realizar o download. Verifique sua conexão com a internet."));

    ImportFileDownloadService offline([] { return false; });
    EXPECT_THROW(offline.download(QStringLiteral("http://127.0.0.1:1/x")), SemConexaoInternetBaseCentralizada);
}
