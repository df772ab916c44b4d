#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "db_test.h"
#include "fake_http_server.h"
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_utils.h"

using namespace test_support;

namespace {

class ErroInicializacaoTest : public DbTest {
protected:
    // A database with a company and enough rows to span many pages; the last page is then
    // overwritten, which damages a b-tree page and leaves the header intact.
    void makeCorruptDatabase()
    {
        Database& d = db();
        d.executeScript(QStringLiteral(
            "INSERT INTO dados_empresa (id_dados_empresa, cpf_cnpj, email) VALUES ('e1', '11222333000181', "
            "'loja@exemplo.com.br');"
            "CREATE TABLE item (id INTEGER PRIMARY KEY, texto TEXT);"));
        {
            Transaction txn(d);
            for (int i = 0; i < 3000; ++i) d.execute(QStringLiteral("INSERT INTO item (texto) VALUES (?)"), {QString(120, QLatin1Char('a' + i % 26))});
            txn.commit();
        }
        SQFLiteHelper::closeDb();
        QFile f(SQFLiteHelper::getPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 pageSize = 4096;
        const qint64 pages = f.size() / pageSize;
        ASSERT_GT(pages, 20);
        f.seek((pages - 2) * pageSize);
        f.write(QByteArray(pageSize, '\xA5'));
        f.close();
        Database check(SQFLiteHelper::getPath());
        bool damaged = true;
        try {
            damaged = check.scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QStringLiteral("ok");
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.primaryCode(), 11);
        }
        ASSERT_TRUE(damaged);
    }
    QString message(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("<sem erro>");
    }
    QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

}  // namespace

TEST_F(ErroInicializacaoTest, RepairsADamagedPageAndKeepsTheOldFileAside)
{
    if (!QFileInfo::exists(ErroInicializacaoAppRepositoryLocal::defaultShellPath())) GTEST_SKIP() << "no sqlite3 shell";
    makeCorruptDatabase();
    ErroInicializacaoAppRepositoryLocal repo;
    repo.restaurarBancoDeDadosCorrompido();

    Database repaired(SQFLiteHelper::getPath());
    EXPECT_EQ(repaired.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(repaired.scalar(QStringLiteral("SELECT cpf_cnpj FROM dados_empresa")).toString(), QStringLiteral("11222333000181"));
    EXPECT_GT(repaired.scalar(QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 2500);
    const QStringList files = QDir(SQFLiteHelper::databasesDir()).entryList(QDir::Files);
    EXPECT_FALSE(files.contains(QStringLiteral("quelvo_db.sql")));
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^quelvo_db_corrompido_deletado_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.\\d{3}\\.db$"))).size(), 1)
        << files.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ErroInicializacaoTest, AFailedRepairLeavesTheOriginalFileInPlace)
{
    makeCorruptDatabase();
    const QByteArray before = bytesOf(SQFLiteHelper::getPath());

    const QString missing = pathOf(QStringLiteral("nao/existe/sqlite3"));
    EXPECT_EQ(message([&] { ErroInicializacaoAppRepositoryLocal(missing).restaurarBancoDeDadosCorrompido(); }),
              QStringLiteral("Erro ao restaurar o banco de dados: sqlite3 não encontrado.\nEste arquivo é necessário para "
                             "restauração do banco de dados corrompido.\nCaminho: ") + missing);

    // A shell that complains on its error output stops before anything moves.
    const QString noisy = pathOf(QStringLiteral("sqlite3"));
    {
        QFile s(noisy);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("#!/bin/sh\necho 'falha de leitura' >&2\n");
    }
    QFile::setPermissions(noisy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(message([&] { ErroInicializacaoAppRepositoryLocal(noisy).restaurarBancoDeDadosCorrompido(); })
                    .startsWith(QStringLiteral("Erro ao restaurar o banco de dados: Erro durante a recuperação do banco: falha de leitura")));
    EXPECT_EQ(bytesOf(SQFLiteHelper::getPath()), before);
    EXPECT_EQ(QDir(SQFLiteHelper::databasesDir()).entryList(QDir::Files), QStringList{QStringLiteral("quelvo_db.db")});

    QFile::remove(SQFLiteHelper::getPath());
    EXPECT_EQ(message([&] { ErroInicializacaoAppRepositoryLocal().restaurarBancoDeDadosCorrompido(); }),
              QStringLiteral("Erro ao restaurar o banco de dados: Banco de dados não encontrado."));
}

TEST_F(ErroInicializacaoTest, ReadsFallBackToDefaultsAndTheResendInfoRoundTrips)
{
    ErroInicializacaoAppRepositoryLocal repo;
    db();
    EXPECT_EQ(repo.getDadosSincronizacao(), 0);  // no queue table
    EXPECT_FALSE(repo.getCpfCnpjEmail().cpfCnpj.has_value());
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 890));
    repo.updateInfoReenvioEmailRestauracaoBackup(when, 2);
    const InfoReenvioEmail info = repo.getInfoReenvioEmailRestauracaoBackup();
    EXPECT_EQ(info.qtdReenvioEmailRestaurarBackup, 2);
    EXPECT_EQ(info.dataHoraUltimoReenvioEmailRestaurarBackup, when);
}

TEST_F(ErroInicializacaoTest, VerificationEmailGetsATokenOnceAndReturnsTheCode)
{
    FakeHttpServer server;
    qputenv("QUELVO_API_URL", QByteArray::fromStdString(server.baseUrl() + "/public/api/"));
    server.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"tk-1"})"));
    server.answer("POST", "/public/api/v1/email/confirmar_email", ScriptedAnswer(200, R"({"data":{"code":"123456"}})"));
    ErroInicializacaoAppService service(std::make_shared<ErroInicializacaoAppRepositoryLocal>());
    EXPECT_EQ(service.enviarEmail(QStringLiteral("11222333000181"), QStringLiteral("Restaurar backup")), QStringLiteral("123456"));
    EXPECT_EQ(service.enviarEmail(QStringLiteral("11222333000181"), QStringLiteral("Restaurar backup")), QStringLiteral("123456"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].header("token"), "tk-1");
    EXPECT_EQ(requests[1].query.find("appName")->second, "Tarmelo");
    EXPECT_EQ(requests[1].query.find("assunto")->second, "Restaurar backup");

    FakeHttpServer other;
    qputenv("QUELVO_API_URL", QByteArray::fromStdString(other.baseUrl() + "/public/api/"));
    other.answer("POST", "/public/api/v1/email/confirmar_email", ScriptedAnswer(201, R"({})"));
    EXPECT_EQ(message([&] { service.enviarEmail(QStringLiteral("1"), QStringLiteral("x")); }), QStringLiteral("Erro ao enviar e-mail"));
    ErroInicializacaoAppService fresh(std::make_shared<ErroInicializacaoAppRepositoryLocal>());
    other.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"sem":"token"})"));
    EXPECT_EQ(message([&] { fresh.enviarEmail(QStringLiteral("1"), QStringLiteral("x")); }), QStringLiteral("Token inválido"));
    qunsetenv("QUELVO_API_URL");
}
