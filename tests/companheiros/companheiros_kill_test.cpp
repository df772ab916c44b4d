// A process killed in the middle of a device link or of the weighing app's settings save: the
// child is this program again, running only the test named in QUELVO_COMPANHEIROS_FILHO inside
// the parent's folder, and it kills itself (SIGKILL) at the chosen point.
#include <csignal>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "db_test.h"
#include "fake_vinculacao.h"
#include "modules/pesavio/pesavio_encrypter_aes.h"
#include "modules/pesavio/services/pesavio_config_service.h"
#include "modules/pesavio/services/pesavio_vinculacao_service.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "sinc_loja.h"
#include "test_pki.h"

namespace {

// These two names are the whole contract between parent and child: filho() puts them in the
// child's environment, and the child's SetUp and bodies read them back.
const char* const kFilho = "QUELVO_COMPANHEIROS_FILHO";
const char* const kPonto = "QUELVO_COMPANHEIROS_PONTO";

// SIGKILL cannot be caught, so no destructor, rollback or buffer flush runs after it. That is why
// stdio is flushed first, or gtest output still buffered would be lost to the parent.
[[noreturn]] void morrer()
{
    std::fflush(nullptr);
    ::raise(SIGKILL);
    // raise() is declared as returning, so this call keeps the [[noreturn]] promise for the
    // compiler.
    std::abort();
}

class NuvemLigada : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("este"); }
};

// The cloud's post of a linked device: the process dies as it begins.
class NuvemQueMata : public IPesavioVinculacaoSincService {
public:
    PesavioVinculacaoDto post(const PesavioVinculacaoDto&) override { morrer(); }
    // Hands the record back unchanged, as a cloud that accepts it would; only post() kills.
    PesavioVinculacaoDto put(const PesavioVinculacaoDto& r) override { return r; }
};

// The product rows' writes, counted: the process dies at the `alvo`-th (1-based).
class ProdutosQueMatam : public PesavioProdutoRepositoryLocal {
public:
    explicit ProdutosQueMatam(int alvo) : alvo_(alvo) {}
    ColumnValues toMap(const PesavioProdutoDto& r) const override
    {
        // The count goes up before the test, and the kill comes before the row's map is built.
        // With alvo 2 the first call returns its map and the second dies. An alvo of 0 never
        // matches, because the first value compared is 1.
        if (++escritas_ == alvo_) morrer();
        return PesavioProdutoRepositoryLocal::toMap(r);
    }

private:
    int alvo_;
    // Mutable because toMap() is const in the base class, yet each call must be counted.
    mutable int escritas_ = 0;
};

// Every row of the save written, the commit not yet made: the process dies there.
class ConfigQueMataAntesDoCommit : public PesavioConfigRepositoryLocal {
public:
    using PesavioConfigRepositoryLocal::PesavioConfigRepositoryLocal;
    bool morrerNoFim = false;
    int updateInTransaction(PesavioConfigDto& r, Transaction& txn, bool s) override
    {
        // The base call must come first: it writes the settings row and its products inside the
        // caller's transaction. Dying before it would test an untouched file instead of a full but
        // uncommitted save.
        const int n = PesavioConfigRepositoryLocal::updateInTransaction(r, txn, s);
        if (morrerNoFim) morrer();
        return n;
    }
};

// Parent and child both call this and must end up with the same pair: the child encrypts the new
// password, and estado() in the parent compares the stored text with its own encryption of it.
void chavesDosApps()
{
    InstalacaoSettings::setValue(QStringLiteral("chaveAppsCompanheiros"), QStringLiteral("0123456789abcdef0123456789ABCDEF"));
    InstalacaoSettings::setValue(QStringLiteral("ivAppsCompanheiros"), QStringLiteral("iv-de-teste-1234"));
}

PesavioProdutoDto item(const QString& id, const QString& produto, bool principal)
{
    PesavioProdutoDto p;
    p.base.id = id;
    p.idProdutoVendido = produto;
    p.produtoPrincipal = principal;
    return p;
}

class CompanheirosKillTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        InstalacaoSettings::reload();
        chavesDosApps();
    }
    void TearDown() override
    {
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    // Runs the child test `nome` here with `ponto`; true when it died by its kill.
    bool filho(const char* nome, const QString& ponto, const QProcessEnvironment& extra = {})
    {
        // The parent lets go of the database before the child works on the same file. The next
        // banco() call gets it again through getDb(), so a Database reference taken earlier must
        // not be used after filho().
        SQFLiteHelper::closeDb();
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(kFilho), QString::fromLatin1(nome));
        e.insert(QString::fromLatin1(kPonto), ponto);
        // Inserted last, so an entry of `extra` wins over an inherited variable of the same name.
        for (const QString& k : extra.keys()) e.insert(k, extra.value(k));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(workDir());
        // The child's stderr goes straight to the parent's, while stdout stays captured for the
        // search for gtest's failure mark below.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child tests carry the DISABLED_ prefix, so the filter alone would not run them; the
        // second flag is needed too.
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CompanheirosKillFilho.DISABLED_") + QString::fromLatin1(nome),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
        // method returns bool.
        EXPECT_TRUE(p.waitForFinished(60000));
        const QByteArray saida = p.readAllStandardOutput();
        // A child that outlives its kill point reaches ADD_FAILURE and prints this mark, so the
        // parent's test fails with the child's output attached.
        EXPECT_FALSE(saida.contains("[  FAILED  ]")) << saida.toStdString();
        // Qt reports a process ended by a signal as CrashExit; a child that runs to its end gives
        // NormalExit and so false, whatever its exit code.
        return p.exitStatus() == QProcess::CrashExit;
    }
    Database& banco() { return *SQFLiteHelper::getDb(); }
    // Sums up the file as one comparable string, such as "velha pa:vivo". It reads by plain SQL,
    // so deleted products show as well, and sorts by id so that two calls can be compared. The
    // password is "nova" only when it equals the encryption of 2222.
    QString estado()
    {
        QStringList l;
        l << QString::fromLatin1(banco().scalar(QStringLiteral("SELECT senha FROM config_pesavio")).toString() ==
                                         PesavioEncrypterAes().encrypt(QStringLiteral("2222"))
                                     ? "nova"
                                     : "velha");
        for (const Row& r : banco().query(QStringLiteral("SELECT id_pesavio_produto, data_hora_deletado IS NULL AS vivo FROM pesavio_produto "
                                                         "ORDER BY id_pesavio_produto")))
            l << r.text(u"id_pesavio_produto") + (r.integer(u"vivo") ? QStringLiteral(":vivo") : QStringLiteral(":deletado"));
        return l.join(QLatin1Char(' '));
    }
};

}  // namespace

TEST_F(CompanheirosKillTest, KilledAfterTheLinkingAnswerAndBeforeTheCloudPostNoDeviceRowIsLeft)
{
    test_support::FakeVinculacao servico;
    servico.mostrarCodigo(2, "PZ9");
    // The child is another process and cannot reach the parent's in-memory certificate, so it goes
    // through a file whose path is passed in the environment.
    const QString ca = pathOf(QStringLiteral("ca.pem"));
    QFile f(ca);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
    f.close();
    QProcessEnvironment e;
    e.insert(QStringLiteral("VINCULACAO_API_URL"), QString::fromStdString(servico.url()));
    e.insert(QStringLiteral("QUELVO_COMPANHEIROS_CA"), ca);
    // Called only for its effect: the database is obtained once before the child runs, and filho()
    // closes it again.
    banco();
    EXPECT_TRUE(filho("Vincular", QStringLiteral("nuvem"), e));
    // The binding was accepted by the linking service; here nothing of it.
    EXPECT_EQ(servico.vinculacoes().size(), 1u);
    EXPECT_EQ(banco().scalar(QStringLiteral("SELECT COUNT(*) FROM pesavio_vinculacao")).toInt(), 0);
}

TEST_F(CompanheirosKillTest, KilledInsideTheSettingsSaveTheRowAndItsProductsAreAllOldOrAllNew)
{
    auto& d = banco();
    // The product rows carry just three columns, so foreign keys are off while they go in and on
    // again before the settings are saved.
    d.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    int codigo = 0;
    for (const char* id : {"a", "b", "c"})
        sinc_test::inserir(d, QStringLiteral("produto"),
                           {{QStringLiteral("id_produto"), QString::fromLatin1(id)},
                            {QStringLiteral("descricao"), QString::fromLatin1(id)},
                            {QStringLiteral("codigo_produto"), ++codigo}});
    d.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    PesavioConfigDto c;
    c.base.id = QStringLiteral("cfg");
    c.senha = QStringLiteral("1111");
    c.produtos = {item(QStringLiteral("pa"), QStringLiteral("a"), true)};
    PesavioConfigService(std::make_shared<PesavioConfigRepositoryLocal>(), nullptr).saveOrUpdate(c);
    // The baseline for the three kills. Because each one must lead back to it, the loop can reuse
    // the same database without preparing it again.
    const QString velho = estado();
    ASSERT_EQ(velho, QStringLiteral("velha pa:vivo"));

    // Inside: at the first new product, at the second, with every row written but not committed.
    for (const char* ponto : {"1", "2", "fim"}) {
        SCOPED_TRACE(ponto);
        EXPECT_TRUE(filho("Salvar", QString::fromLatin1(ponto)));
        // The dead child rolled nothing back itself; SQLite discards the uncommitted writes when
        // the file is next opened.
        EXPECT_EQ(estado(), velho);
    }
    // The control run: the same save with no kill point ends normally and gives the new state,
    // which shows that the old states above came from the kill and not from a save that could not
    // succeed.
    EXPECT_FALSE(filho("Salvar", QStringLiteral("nenhum")));
    EXPECT_EQ(estado(), QStringLiteral("nova pa:deletado pb:vivo pc:vivo"));
}

namespace {

// The children: disabled, run only by the tests above (and skipped if run by hand).
class CompanheirosKillFilho : public ::testing::Test {
protected:
    // GTEST_SKIP leaves SetUp at once and gtest then skips the body, so a run by hand changes no
    // settings and no database.
    void SetUp() override
    {
        if (qEnvironmentVariable(kFilho).isEmpty()) GTEST_SKIP() << "only as the kill test's child";
        CreationBatch::setCityRowsSource({});
        chavesDosApps();
        ponto = qEnvironmentVariable(kPonto);
    }
    QString ponto;
};

}  // namespace

TEST_F(CompanheirosKillFilho, DISABLED_Vincular)
{
    InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), qEnvironmentVariable("QUELVO_COMPANHEIROS_CA"));
    InstalacaoSettings::setValue(QStringLiteral("vinculacaoApiKey"), QStringLiteral("chave-vinc"));
    BaseCentralizadaContext::install(std::make_shared<NuvemLigada>());
    // The lambda below captures this by copy, so it has to be filled in before the service is
    // built.
    ContextoVinculacao ctx;
    ctx.baseCentralizadaAtiva = true;
    ctx.possuiEmpresa = true;
    ctx.nomeEmpresa = QStringLiteral("Fulano Lanches");
    ctx.cpfCnpjEmpresa = QStringLiteral("12345678000195");
    PesavioVinculacaoService s(std::make_shared<PesavioVinculacaoRepositoryLocal>(), std::make_shared<NuvemQueMata>(),
                               [ctx] { return ctx; });
    PesavioVinculacaoDto d = s.vincularPesavio(QStringLiteral("pz9"));
    d.nomeDispositivo = QStringLiteral("Balança 1");
    // The linking service has already accepted the code at this point; the save is what leads to
    // the cloud post, where NuvemQueMata kills the process.
    s.saveOrUpdate(d);
    ADD_FAILURE() << "should have died at the cloud post";
}

TEST_F(CompanheirosKillFilho, DISABLED_Salvar)
{
    bool ok = false;
    // "1" and "2" parse to the product write to die at; "fim" and "nenhum" do not parse, leave ok
    // false and become 0, which matches no write.
    const int alvo = ponto.toInt(&ok);
    auto produtos = std::make_shared<ProdutosQueMatam>(ok ? alvo : 0);
    auto repo = std::make_shared<ConfigQueMataAntesDoCommit>(nullptr, produtos);
    repo->morrerNoFim = ponto == QLatin1String("fim");
    PesavioConfigService s(repo, nullptr);
    // Relies on the settings row the parent saved, whose only product is pa.
    PesavioConfigDto c = *s.getFirst();
    c.senha = QStringLiteral("2222");
    c.produtos[0].setDeletado(true);
    c.produtos.push_back(item(QStringLiteral("pb"), QStringLiteral("b"), true));
    c.produtos.push_back(item(QStringLiteral("pc"), QStringLiteral("c"), false));
    s.saveOrUpdate(c);
    // Only the "nenhum" run may get here; for the other points this line prints the failure mark
    // that filho() looks for.
    if (ponto != QLatin1String("nenhum")) ADD_FAILURE() << "should have died at " << ponto.toStdString();
}
