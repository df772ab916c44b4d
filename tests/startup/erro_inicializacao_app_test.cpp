/*
 * Damages real SQLite files on disk and checks what the start-up repair makes of them, then
 * exercises the settings reads and the e-mail service that belong to the same error screen. The
 * repair tests share one order: fill the database through db(), close it, overwrite whole pages of
 * the file, run restaurarBancoDeDadosCorrompido() and look at the database and the folder it
 * leaves. Closing comes before the overwrite, since an open connection could still answer from its
 * cache or write over the damage. The service test swaps the network for a local server with
 * scripted answers, reached through an environment variable.
 */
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
        // Returns void because the ASSERT_ macros leave the function with a bare return. The
        // reference d is used only up to closeDb(); after that the file is handled as plain bytes.
        Database& d = db();
        d.executeScript(QStringLiteral(
            "INSERT INTO dados_empresa (id_dados_empresa, cpf_cnpj, email) VALUES ('e1', '11222333000181', "
            "'loja@exemplo.com.br');"
            "CREATE TABLE item (id INTEGER PRIMARY KEY, texto TEXT);"));
        {
            // One transaction around the 3000 inserts spares a commit for each row. At 120
            // characters a row the text alone is about 360,000 bytes, or 88 pages of 4096, well
            // over the 20 pages asserted below.
            Transaction txn(d);
            for (int i = 0; i < 3000; ++i) d.execute(QStringLiteral("INSERT INTO item (texto) VALUES (?)"), {QString(120, QLatin1Char('a' + i % 26))});
            txn.commit();
        }
        SQFLiteHelper::closeDb();
        QFile f(SQFLiteHelper::getPath());
        // ReadWrite keeps the content; WriteOnly alone would cut the file to zero bytes.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 pageSize = 4096;
        const qint64 pages = f.size() / pageSize;
        ASSERT_GT(pages, 20);
        // Offsets count from zero, so (pages - 2) is the start of the next-to-last page: with 100
        // pages, byte 401408, which SQLite numbers as page 99.
        f.seek((pages - 2) * pageSize);
        f.write(QByteArray(pageSize, '\xA5'));
        f.close();
        Database check(SQFLiteHelper::getPath());
        // Starts as true because integrity_check may throw instead of answering, and a throw
        // counts as damage too. In that case the primary code has to be 11, SQLite's
        // SQLITE_CORRUPT, so another kind of failure doesn't pass for corruption.
        bool damaged = true;
        try {
            damaged = check.scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QStringLiteral("ok");
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.primaryCode(), 11);
        }
        ASSERT_TRUE(damaged);
    }
    // Turns the outcome of fn into a text to compare: the AppException's message, or a marker when
    // nothing was thrown, so a call that wrongly succeeds fails the comparison. Exceptions of
    // other types pass through and fail the test.
    QString message(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("<sem erro>");
    }
    // Reads the whole file for byte-by-byte comparison; a file that can't be opened gives an empty
    // array.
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
    makeCorruptDatabase();
    ErroInicializacaoAppRepositoryLocal repo;
    repo.restaurarBancoDeDadosCorrompido();

    // The repaired database has to stand at the path of the damaged one, which is why it is opened
    // by the same getPath().
    Database repaired(SQFLiteHelper::getPath());
    EXPECT_EQ(repaired.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(repaired.scalar(QStringLiteral("SELECT cpf_cnpj FROM dados_empresa")).toString(), QStringLiteral("11222333000181"));
    // A 4096-byte page holds roughly 30 of these rows, so losing one leaves about 2970 of 3000;
    // the limit of 2900 allows for that and little more.
    EXPECT_GT(repaired.scalar(QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 2900);
    const QStringList files = QDir(SQFLiteHelper::databasesDir()).entryList(QDir::Files);
    EXPECT_FALSE(files.contains(QStringLiteral("quelvo_db.sql")));
    EXPECT_FALSE(files.contains(QStringLiteral("quelvo_db_recuperado.db")));
    // Exactly one file set aside, its name carrying a time down to the millisecond, with hyphens
    // instead of colons between hours, minutes and seconds.
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^quelvo_db_corrompido_deletado_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.\\d{3}\\.db$"))).size(), 1)
        << files.join(QLatin1Char(' ')).toStdString();
}

// The real schema with its 5,571 cities, two leaf pages of "cidade" overwritten, in a working
// folder whose path has blanks: the repair runs in the process, gives back every city outside
// the two pages, and the result starts through the normal open with its version, indexes and
// triggers.
TEST_F(ErroInicializacaoTest, TwoDamagedCityPagesLoseOnlyTheirRowsAndTheRepairedFileStarts)
{
    // The folder and the creation batch are both set before this test first calls db(), so that
    // the database it gets lies in this folder and holds the cities.
    const QString comEspaco = pathOf(QStringLiteral("pasta de trabalho com espaço"));
    ASSERT_TRUE(QDir().mkpath(comEspaco));
    ASSERT_TRUE(QDir::setCurrent(comEspaco));
    CreationBatch::restoreDefaults();  // with the city rows
    QStringList indexes, triggers;
    {
        Database& d = db();
        ASSERT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM cidade")).toInt(), 5571);
        d.executeScript(QStringLiteral(
            "INSERT INTO dados_empresa (id_dados_empresa, data_hora_deletado, cpf_cnpj, email) "
            "VALUES ('e1', NULL, '11222333000181', 'loja@exemplo.com.br');"));
        // The conditional picks which list receives the name. ORDER BY name makes the lists
        // comparable with those read after the repair.
        for (const Row& r : d.query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('index', 'trigger') ORDER BY name")))
            (r.text(u"type") == QLatin1String("index") ? indexes : triggers) << r.text(u"name");
        ASSERT_FALSE(triggers.isEmpty());
    }
    // Only leaf pages hold a table's rows; overwriting an interior page would cut off many leaves
    // at once and spoil the count expected below.
    QList<qint64> leaves;
    for (const Row& r : db().query(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'cidade' AND pagetype = 'leaf' ORDER BY pageno")))
        leaves << r.integer(u"pageno");
    // More than 40 leaves keep the two chosen ones apart: with 41 they would be indexes 10 and 26.
    ASSERT_GT(leaves.size(), 40);
    const qint64 pageSize = db().scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    // Made by an earlier build: a start that completed the schema first would rewrite its triggers.
    db().execute(QStringLiteral("UPDATE esquema_banco SET valor = 'de outra versao'"));
    SQFLiteHelper::closeDb();
    {
        QFile f(SQFLiteHelper::getPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (const qint64 page : {leaves[10], leaves[leaves.size() - 15]}) {
            // SQLite numbers pages from 1, hence the minus one: page 7 of 4096 bytes starts at
            // byte 24576.
            f.seek((page - 1) * pageSize);
            f.write(QByteArray(pageSize, '\xA5'));
        }
    }
    {
        Database check(SQFLiteHelper::getPath());
        // Summing a column's length makes SQLite read the column of each row. A COUNT(*) could be
        // answered from an index without touching the damaged leaves.
        EXPECT_THROW(check.scalar(QStringLiteral("SELECT SUM(LENGTH(descricao)) FROM cidade")), SqliteException);
    }
    // The start refuses it (its first check is due) without writing to it, and the copy the
    // repair keeps is the file as it was found.
    const QByteArray found = bytesOf(SQFLiteHelper::getPath());
    EXPECT_THROW(SQFLiteHelper::getDb(), SqliteException);
    EXPECT_EQ(bytesOf(SQFLiteHelper::getPath()), found);

    ErroInicializacaoAppRepositoryLocal().restaurarBancoDeDadosCorrompido();
    const QStringList kept = QDir(SQFLiteHelper::databasesDir()).entryList({QStringLiteral("quelvo_db_corrompido_deletado_*.db")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(bytesOf(QDir(SQFLiteHelper::databasesDir()).filePath(kept[0])) == found);

    auto started = SQFLiteHelper::getDb();  // the start's own open: no creation batch runs again
    EXPECT_EQ(started->userVersion(), SQFLiteHelper::kVersion);
    const int cities = started->scalar(QStringLiteral("SELECT COUNT(*) FROM cidade")).toInt();
    // Up to 171 cities may be lost with the two pages, and at least one must be, which proves that
    // the damage did hit rows.
    EXPECT_GE(cities, 5400);
    EXPECT_LT(cities, 5571);
    EXPECT_EQ(started->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(started->scalar(QStringLiteral("SELECT email FROM dados_empresa")).toString(), QStringLiteral("loja@exemplo.com.br"));
    // A name with an apostrophe, doubled in the SQL, has to come through the repair unchanged.
    EXPECT_EQ(started->scalar(QStringLiteral("SELECT descricao FROM cidade WHERE descricao = 'Pau D''Arco' AND sigla_estado = 'TO'"))
                  .toString(),
              QStringLiteral("Pau D'Arco"));
    QStringList indexesAfter, triggersAfter;
    for (const Row& r : started->query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('index', 'trigger') ORDER BY name")))
        (r.text(u"type") == QLatin1String("index") ? indexesAfter : triggersAfter) << r.text(u"name");
    EXPECT_EQ(indexesAfter, indexes);
    EXPECT_EQ(triggersAfter, triggers);
    // The auto-vacuum mode belongs to the file and isn't carried over by copying rows, so the
    // rebuilt file has to be given it anew.
    EXPECT_EQ(SQFLiteHelper::getAutoVacuum(*started), AutoVacuum::incremental);
}

TEST_F(ErroInicializacaoTest, AFailedRepairLeavesTheOriginalFileInPlace)
{
    // True when quelvo_db.db is the single file left once the ignored names are taken out; a
    // leftover of the repair, or a missing database, makes it false.
    const auto onlyTheDatabase = [] {
        QStringList files = QDir(SQFLiteHelper::databasesDir()).entryList(QDir::Files);
        // The live file's own WAL files aside.
        files.removeIf([](const QString& f) {
            return f.endsWith(QStringLiteral(".verificado")) || f.endsWith(QStringLiteral(".aberto")) ||
                   f == QStringLiteral("quelvo_db.db-wal") || f == QStringLiteral("quelvo_db.db-shm");
        });
        return files == QStringList{QStringLiteral("quelvo_db.db")};
    };
    // Damage on the first page: not even the schema can be read.
    makeCorruptDatabase();
    {
        QFile f(SQFLiteHelper::getPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A newly opened file is positioned at zero, so these bytes replace the first page, with
        // SQLite's header and the root of the schema table.
        f.write(QByteArray(4096, '\x5A'));
    }
    QByteArray before = bytesOf(SQFLiteHelper::getPath());
    EXPECT_EQ(message([] { ErroInicializacaoAppRepositoryLocal().restaurarBancoDeDadosCorrompido(); }),
              QStringLiteral("Erro ao restaurar o banco de dados: Não foi possível ler a estrutura do banco de dados danificado."));
    EXPECT_EQ(bytesOf(SQFLiteHelper::getPath()), before);
    EXPECT_TRUE(onlyTheDatabase());

    // What can be read holds no company: the result is refused before anything moves.
    QFile::remove(SQFLiteHelper::getPath());
    // With the damaged file removed, db() starts a new one. It is readable but has no row in
    // dados_empresa, so the refusal comes from the content and not from damage.
    db().executeScript(QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, texto TEXT); INSERT INTO item (texto) VALUES ('a');"));
    SQFLiteHelper::closeDb();
    before = bytesOf(SQFLiteHelper::getPath());
    EXPECT_EQ(message([] { ErroInicializacaoAppRepositoryLocal().restaurarBancoDeDadosCorrompido(); }),
              QStringLiteral("Erro ao restaurar o banco de dados: O banco de dados não possui os dados da empresa."));
    EXPECT_EQ(bytesOf(SQFLiteHelper::getPath()), before);
    EXPECT_TRUE(onlyTheDatabase());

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
    // The 890 milliseconds are there to show that storing the time doesn't round it to seconds.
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
    // Three requests for two e-mails: one for the token, then two that send, so the second call
    // reused the token of the first.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].header("token"), "tk-1");
    EXPECT_EQ(requests[1].query.find("appName")->second, "Tarmelo");
    EXPECT_EQ(requests[1].query.find("assunto")->second, "Restaurar backup");

    FakeHttpServer other;
    qputenv("QUELVO_API_URL", QByteArray::fromStdString(other.baseUrl() + "/public/api/"));
    // No token answer is scripted yet: service still has its token from the first server. The 201
    // with an empty object carries no code, and that must end in the sending error.
    other.answer("POST", "/public/api/v1/email/confirmar_email", ScriptedAnswer(201, R"({})"));
    EXPECT_EQ(message([&] { service.enviarEmail(QStringLiteral("1"), QStringLiteral("x")); }), QStringLiteral("Erro ao enviar e-mail"));
    // A new service has no token and has to ask for one; a 200 whose body lacks the "token" field
    // must be refused as well.
    ErroInicializacaoAppService fresh(std::make_shared<ErroInicializacaoAppRepositoryLocal>());
    other.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"sem":"token"})"));
    EXPECT_EQ(message([&] { fresh.enviarEmail(QStringLiteral("1"), QStringLiteral("x")); }), QStringLiteral("Token inválido"));
    qunsetenv("QUELVO_API_URL");
}
