/*
 * Checks the settings row, the rules computed from it and the start-up that reads and renews it.
 * Tests go through the service and compare with raw SQL on the same test database, which shows
 * what was really stored. Start-up is run as a task on its controller: it upgrades an older file,
 * renews the installation serial if the machine differs, and starts loading the NCM table of the
 * company's state. Two tests need no database and feed fixed values to a settings object and to
 * the release note parser.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "component_test.h"
#include "db_test.h"
#include "modules/app_config/app_config_service.h"
#include "modules/primeiros_passos/primeiros_passos_controller.h"
#include "modules/primeiros_passos/primeiros_passos_page.h"
#include "modules/release_notes/release_note.h"
#include "shared/plugins/device_info_plugin.h"
#include "upgrade_fixture.h"

namespace {

class AppConfigTest : public DbTest {
protected:
    // Declared before service, whose initialiser uses it: members are initialised in order of
    // declaration. Some tests build a shared service on the same repository, as the start-up
    // controller is given a shared pointer.
    std::shared_ptr<AppConfigRepositoryLocal> repo = std::make_shared<AppConfigRepositoryLocal>();
    AppConfigService service{repo, std::make_shared<AppConfigDefaultUfRepositoryLocal>()};
};

// The start-up's reads run on a worker; this waits for them with the event loop going.
void carregar(PrimeirosPassosController& c)
{
    auto saida = startTask(c.load());
    // A fatal assertion here returns from this helper only, so after a time-out the calling test
    // goes on. An error of the load is rethrown and ends the test.
    ASSERT_TRUE(waitUntil([&] { return saida->done; }, 20000));
    if (saida->error) std::rethrow_exception(saida->error);
}

}  // namespace

TEST_F(AppConfigTest, NewDatabaseHasTheSettingsRowAndThe27StateDefaults)
{
    auto config = service.getFirst();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->base.id->size(), 36);
    EXPECT_EQ(config->serialAplicativo.size(), 36);
    EXPECT_NE(config->serialAplicativo, *config->base.id);
    // In the 36-character text form of a UUID, 8 + 1 + 4 + 1 characters come before the version
    // digit, so index 14 must be 1, the time-based version.
    EXPECT_EQ(config->serialAplicativo[14], QLatin1Char('1'));
    EXPECT_EQ(config->serialHardware, DeviceInfoPluginBase::instance().serial());
    EXPECT_TRUE(config->solicitarCpf);
    EXPECT_TRUE(config->exibirProdutosPDVEmGrid);
    EXPECT_EQ(config->ultimoHistoricoVersoesExibido, QStringLiteral("17.1.1"));
    EXPECT_EQ(config->versaoMinima, QStringLiteral("17.1.1"));
    EXPECT_EQ(config->customizacaoApp, CustomizacaoApp::padrao());
    ASSERT_TRUE(config->configDefaultUf.has_value());
    EXPECT_EQ(config->configDefaultUf->size(), 27u);

    // Without a limit of its own the settings answer with the state's default, 200.0 and true for
    // CE. Once own values are set, 50.0 and false win, so a false set there counts as a choice and
    // not as a missing value.
    EXPECT_EQ(config->valorLimiteCpfOrDefault(QStringLiteral("CE")), 200.0);
    EXPECT_EQ(config->definirLimiteValorOrDefault(QStringLiteral("CE")), true);
    config->definirLimiteCpf = false;
    config->valorLimiteCpf = 50.0;
    EXPECT_EQ(config->valorLimiteCpfOrDefault(QStringLiteral("CE")), 50.0);
    EXPECT_EQ(config->definirLimiteValorOrDefault(QStringLiteral("CE")), false);
    // Read again from the database, because config now has a limit that was set in memory only. A
    // state without a default is an error, not zero.
    EXPECT_THROW(service.getFirst()->valorLimiteCpfOrDefault(QStringLiteral("XX")), AppException);
}

TEST_F(AppConfigTest, CustomisationIsWholeOrDefaultAndAlwaysSavedComplete)
{
    // Five of the six columns are filled and one is NULL. That one gap discards the whole set, so
    // stored and default colours are not mixed; the save below then writes the defaults into all
    // six columns.
    db().execute(QStringLiteral("UPDATE app_config SET app_name = 'Loja', primary_color = 1, secondary_color = 2, "
                                "font_color = 3, font_in_primary_color = 4, font_in_secondary_color = NULL"));
    auto config = service.getFirst();
    EXPECT_EQ(config->customizacaoApp, CustomizacaoApp::padrao());
    service.saveOrUpdate(*config);
    for (const char* c : {"app_name", "primary_color", "secondary_color", "font_color", "font_in_primary_color",
                          "font_in_secondary_color"})
        EXPECT_FALSE(db().scalar(QStringLiteral("SELECT %1 FROM app_config").arg(QLatin1String(c))).isNull()) << c;

    config->customizacaoApp.appName = QStringLiteral("Padaria");
    config->senhaOperadorLogado = QStringLiteral("segredo");
    service.saveOrUpdate(*config);
    auto again = service.getFirst();
    // Only the raw column shows that the password is not stored as typed; the service gives it
    // back in plain form, as the last check confirms.
    const QString stored = db().scalar(QStringLiteral("SELECT senha_operador_logado FROM app_config")).toString();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, QStringLiteral("segredo"));
    EXPECT_EQ(again->customizacaoApp.appName, QStringLiteral("Padaria"));
    EXPECT_EQ(again->senhaOperadorLogado, QStringLiteral("segredo"));
}

TEST_F(AppConfigTest, GridSwitchIsStoredWithItsChangeTime)
{
    service.saveExibirProdutosPDVEmGrid(false);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT exibir_produtos_pdv_em_grid FROM app_config")).toInt(), 0);
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM app_config")).isNull());
}

TEST(AppConfigDtoTest, PasswordRecoveryResendBlock)
{
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0));
    // Blocking needs three resends and a last one less than about an hour ago. 59 minutes (3540 s)
    // still blocks, 59.5 minutes (3570 s) no longer does, so the limit is not exactly 3600 s.
    // Three resends with no time recorded block as well.
    struct Case {
        int sent;
        std::optional<int> secondsAgo;
        bool blocked;
    } cases[] = {
        {2, 60, false}, {3, 59 * 60, true}, {3, 59 * 60 + 30, false}, {3, 3700, false}, {3, std::nullopt, true},
    };
    for (const Case& c : cases) {
        AppConfigDto d;
        d.qtdReenvioEmailRecuperarSenha = c.sent;
        if (c.secondsAgo) d.dataHoraUltimoReenvioEmailRecuperarSenha = now.addSecs(-*c.secondsAgo);
        EXPECT_EQ(d.isReenvioEmailRecuperacaoSenhaBloqueado(now), c.blocked) << c.sent << " " << c.secondsAgo.value_or(-1);
    }
}

TEST(ReleaseNoteTest, ReadsNestedItemsAndRefusesBrokenNotes)
{
    auto note = ReleaseNote::fromJson(nlohmann::ordered_json::parse(
        R"({"versao":"1.0","data":"1 de Janeiro","melhorias":[{"itens":[{"texto":"a","itens":[{"texto":"b"}]}]}]})"));
    EXPECT_TRUE(note.correcoes.empty());
    ASSERT_EQ(note.melhorias.size(), 1u);
    EXPECT_FALSE(note.melhorias[0].texto.has_value());
    EXPECT_EQ(note.melhorias[0].itens[0].itens[0].texto, QStringLiteral("b"));
    // All three strings are valid JSON, so parse succeeds and the exception has to come from
    // fromJson: no version, no date, a number where a group belongs.
    for (const char* bad : {R"({"data":"x"})", R"({"versao":"1"})", R"({"versao":"1","data":"x","melhorias":[1]})"})
        EXPECT_THROW(ReleaseNote::fromJson(nlohmann::ordered_json::parse(bad)), std::invalid_argument) << bad;
}

TEST_F(AppConfigTest, TheNcmSourceIsWrittenInTheCallersTransaction)
{
    AppConfigFonteNcm fonte;
    {
        // The transaction ends with this block without a commit, which undoes the write. The check
        // after it must stand outside the block for that reason.
        Transaction txn(db());
        fonte.salvarFonteNcm(QStringLiteral("IBPT 25.1.E"), txn);
        // not committed: rolled back with the load
    }
    EXPECT_FALSE(service.getFirst()->fonteNcm.has_value());
    Transaction txn(db());
    fonte.salvarFonteNcm(QStringLiteral("IBPT 25.1.E"), txn);
    txn.commit();
    EXPECT_EQ(service.getFirst()->fonteNcm, QStringLiteral("IBPT 25.1.E"));
}

TEST_F(AppConfigTest, StartUpRenewsTheInstallationSerialOnlyWhenTheMachineChanged)
{
    auto service = std::make_shared<AppConfigService>(repo, std::make_shared<AppConfigDefaultUfRepositoryLocal>());
    const AppConfigDto before = *service->getFirst();
    PrimeirosPassosController unchanged(service);
    carregar(unchanged);
    EXPECT_EQ(service->getFirst()->serialAplicativo, before.serialAplicativo);
    // The same change time shows that the row was not written again, not just that the serial
    // survived.
    EXPECT_EQ(service->getFirst()->base.dataHoraUltimaAlteracao, before.base.dataHoraUltimaAlteracao);
    EXPECT_FALSE(unchanged.possuiEmpresa());
    EXPECT_EQ(unchanged.primeiraTela(), QStringLiteral("/apresentacao_aplicativo/"));

    // The stored hardware serial is altered instead of the device, which looks the same to
    // start-up. The migration flag is set to 1 so that its return to false below proves a reset.
    db().execute(QStringLiteral("UPDATE app_config SET serial_hardware = 'outra-maquina', migracao_serial_realizada = 1"));
    PrimeirosPassosController moved(service);
    carregar(moved);
    const AppConfigDto after = *service->getFirst();
    EXPECT_NE(after.serialAplicativo, before.serialAplicativo);
    EXPECT_EQ(after.serialAplicativo[14], QLatin1Char('1'));
    EXPECT_EQ(after.serialHardware, DeviceInfoPluginBase::instance().serial());
    EXPECT_FALSE(after.migracaoSerialRealizada);
}

namespace {

class EmpresaFixa : public IDadosEmpresaService {
public:
    explicit EmpresaFixa(std::optional<DadosEmpresaDto> empresa) : empresa_(std::move(empresa)) {}
    std::optional<DadosEmpresaDto> getFirst() override
    {
        // Written on the thread that reads the company. The test looks at it only after the load
        // has been waited for, and compares the pointer without using it.
        lidaEm = QThread::currentThread();
        return empresa_;
    }
    QThread* lidaEm = nullptr;
    std::optional<DadosEmpresaDto> getById(const QString&) override { return empresa_; }
    DadosEmpresaDto saveOrUpdate(DadosEmpresaDto r) override { return *(empresa_ = r); }

private:
    std::optional<DadosEmpresaDto> empresa_;
};

}  // namespace

TEST_F(AppConfigTest, StartUpLoadsTheNcmTableOfTheCompanysStateOnlyWhenItsAddressHasACity)
{
    auto service = std::make_shared<AppConfigService>(repo, std::make_shared<AppConfigDefaultUfRepositoryLocal>());
    DadosEmpresaDto semCidade;
    semCidade.endereco = EnderecoDto{};
    auto empresa = std::make_shared<EmpresaFixa>(semCidade);
    PrimeirosPassosController semEndereco(service, empresa);
    carregar(semEndereco);
    EXPECT_TRUE(semEndereco.possuiEmpresa());
    // Read on a worker; the progress reached the store on the UI thread.
    EXPECT_NE(empresa->lidaEm, nullptr);
    EXPECT_NE(empresa->lidaEm, QThread::currentThread());
    EXPECT_TRUE(waitUntil([&] { return semEndereco.status.value() == QStringLiteral("Carregando dados..."); }));
    // A default QFuture is not valid, so this says that no table load was started at all.
    EXPECT_FALSE(semEndereco.cargaNcm().isValid());

    DadosEmpresaDto comCidade = semCidade;
    CidadeDto campinas;
    campinas.descricao = QStringLiteral("Campinas");
    campinas.siglaEstado = QStringLiteral("SP");
    comCidade.endereco.cidade = campinas;
    PrimeirosPassosController comEndereco(service, std::make_shared<EmpresaFixa>(comCidade));
    carregar(comEndereco);
    ASSERT_TRUE(comEndereco.cargaNcm().isValid());
    // The helper waits for the start-up alone and the table may still be loading, so the rows can
    // be counted only after the future is done.
    comEndereco.cargaNcm().waitForFinished();
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ncm_config WHERE sigla_estado = 'SP'")).toInt(), 1000);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT sigla_estado) FROM ncm_config")).toInt(), 1);
}

// A file of an older release is upgraded at start while the start-up screen says so.
TEST_F(AppConfigTest, StartUpSaysItIsUpgradingAnOlderFile)
{
    // The open connection must go before its file is made anew at version 121. The upgrade then
    // happens during the load, at the next opening, and ends at 123.
    SQFLiteHelper::closeDb();
    UpgradeFixture::create(SQFLiteHelper::getPath(), 121);
    auto service = std::make_shared<AppConfigService>(repo, std::make_shared<AppConfigDefaultUfRepositoryLocal>());
    PrimeirosPassosController c(service);
    QStringList textos;
    Reaction<QString> ouvinte([&] { return c.status.value(); }, [&](const QString& t) { textos << t; });
    carregar(c);
    QCoreApplication::processEvents();
    // indexOf gives -1 for a missing text, so the first check also guards the order check:
    // compared with -1, any position would pass.
    const qsizetype atualizando = textos.indexOf(QStringLiteral("Atualizando o banco de dados..."));
    EXPECT_GE(atualizando, 0) << textos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GT(textos.indexOf(QStringLiteral("Carregando dados...")), atualizando);
    EXPECT_EQ(db().userVersion(), 123);

    // A start of a file of this version says nothing of the kind.
    PrimeirosPassosController depois(service);
    QStringList outros;
    Reaction<QString> ouvinte2([&] { return depois.status.value(); }, [&](const QString& t) { outros << t; });
    carregar(depois);
    QCoreApplication::processEvents();
    EXPECT_FALSE(outros.contains(QStringLiteral("Atualizando o banco de dados...")));

    // The screen as the user sees it meanwhile (SHOT_DIR=<folder> keeps the pictures).
    auto mostrado = std::make_shared<PrimeirosPassosController>(service);
    mostrado->status = QStringLiteral("Atualizando o banco de dados...");
    PrimeirosPassosPage page(mostrado, nullptr);
    EXPECT_EQ(page.statusText(), QStringLiteral("Atualizando o banco de dados..."));
    if (const QByteArray dir = qgetenv("SHOT_DIR"); !dir.isEmpty())
        for (const QSize size : {QSize(400, 480), QSize(1280, 720)}) {
            page.resize(size);
            page.grab().save(QStringLiteral("%1/inicio_atualizando_%2x%3.png").arg(QString::fromLocal8Bit(dir)).arg(size.width()).arg(size.height()));
        }
}
