// The dashboard's update control over the process's update plugin, against a loopback peer
// playing the update service: the version answer, the installer and its publisher signature.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "app_controller.h"
#include "component_test.h"
#include "db_test.h"
#include "fake_http_server.h"
#include "shared/dtos/customizacao_app.h"
#include "app_controller.h"
#include "app_module.h"
#include "modules/app_config/auto_update_plugin_linux.h"
#include "modules/configuracoes/configuracoes_controller.h"
#include "modules/configuracoes/configuracoes_module.h"
#include "modules/configuracoes/configuracoes_page.h"
#include "modules/dashboard/components/atualizacao_aplicativo.h"
#include "modules/dashboard/dashboard_controller.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/dashboard/dashboard_page.h"
#include "shared/api/http_client.h"
#include "shared/dtos/customizacao_app.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/app_updating_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/module/injector.h"
#include "shared/utils/instalacao_settings.h"
#include "test_pki.h"

namespace atualizacao_test {

using namespace test_support;

// Makes the detached SHA-256 signature served beside the installer. OpenSSL's one-shot
// EVP_DigestSign runs twice over the same bytes: first with no output buffer, to learn how much
// room to reserve, then to write the signature.
std::string assinar(EVP_PKEY* chave, const QByteArray& dados)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t n = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, chave);
    // With a null output this signs nothing and only puts the largest possible signature size in
    // n, which sizes the buffer below.
    EVP_DigestSign(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(dados.constData()), size_t(dados.size()));
    std::string assinatura(n, '\0');
    // Here n goes in as the room available and comes out as the bytes really written, so it must
    // still hold the size from the first call.
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(assinatura.data()), &n, reinterpret_cast<const unsigned char*>(dados.constData()),
                   size_t(dados.size()));
    EVP_MD_CTX_free(ctx);
    // The first size is an upper bound. An ECDSA P-256 signature, for example, may take up to 72
    // bytes but come out at 70 or 71, and the padding zeros left at the end would not belong to
    // it.
    assinatura.resize(n);
    return assinatura;
}

// What the process-wide plugin reads and writes; it lives as long as the plugin does.
struct Servico {
    FakeHttpServer server;
    // The process id keeps test processes running side by side out of each other's folder.
    QString pasta = QDir(QDir::tempPath()).filePath(QStringLiteral("quelvo_dashboard_atualizacao_%1").arg(QCoreApplication::applicationPid()));
    // 400003 bytes in all. The distinct ending means a download that loses its tail differs in
    // content as well as in length.
    QByteArray instalador = QByteArray(400000, 'i') + "fim";
    // The program paths handed to the start hook, in order. Nothing clears the list between tests,
    // so a test must either be the first to start an installer or compare with the size it found.
    QStringList iniciados;
    // Starts as a default record, not as an absent one; the plugin's save hook replaces it whole.
    std::optional<AppConfigDto> config = AppConfigDto{};
};

// Builds the peer, the publisher certificate and the plugin registration on the first call; later
// calls return the same object. It is never deleted because the registered hooks keep a raw
// pointer to it. A test calls this before anything that consults the plugin.
Servico& servico()
{
    static Servico* s = [] {
        auto* novo = new Servico;
        // Process ids get reused, so a folder left by an earlier run is emptied first.
        QDir(novo->pasta).removeRecursively();
        // The folder must exist before the certificate is written into it and before the process
        // moves there.
        QDir().mkpath(novo->pasta);
        // One issued pair serves both sides: its certificate goes to disk for the plugin to check
        // against, its private key signs the installer below. A signature from another key would
        // not match that certificate.
        const CertifiedKey publicador = sharedCa().issue(CertificateRequest{"Publicador Quelvo"});
        const QString certificado = QDir(novo->pasta).filePath(QStringLiteral("publicador.pem"));
        QFile f(certificado);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(publicador.certPem()));
        // Closing flushes the PEM text, so whoever opens the path afterwards finds the whole
        // certificate.
        f.close();
        // The installation settings file lives in the working directory: the process moves into its
        // own folder first, so a run from the source tree never writes a test certificate into the
        // tracked settings.
        QDir::setCurrent(novo->pasta);
        InstalacaoSettings::setValue(QString::fromLatin1(AutoUpdatePluginLinux::kCertificadoPublicadorSetting), certificado);
        // The running version given below, 17.1.9, lies between these two: under the published
        // 18.0.0, yet not under the minimum 17.0.0. That is the case of an update that is offered
        // but not imposed.
        const nlohmann::ordered_json versao = {{"windows", "18.0.0"},
                                               {"minimum_version", "17.0.0"},
                                               {"windows_path_download", novo->server.baseUrl() + "/instalador.bin"},
                                               {"windows_app_name", "instalador.bin"}};
        novo->server.answer("GET", "/version/app", ScriptedAnswer(200, versao.dump()));
        // Slow enough for the progress dialog to be seen.
        novo->server.answer("GET", "/instalador.bin",
                            ScriptedAnswer(200, novo->instalador.toStdString(), "application/octet-stream").after(std::chrono::milliseconds(300)));
        // The signature lives at the installer's own path plus ".sig" and covers exactly the bytes
        // served there; changing the installer without signing again would break the pair.
        novo->server.answer("GET", "/instalador.bin.sig",
                            ScriptedAnswer(200, assinar(publicador.key.get(), novo->instalador), "application/octet-stream"));
        AutoUpdatePluginLinux::Dependencies d;
        const QString endereco = QString::fromStdString(novo->server.baseUrl()) + QStringLiteral("/version/app");
        // Goes through the real HTTP client to the loopback peer, so the version answer is fetched
        // and parsed, not handed over ready-made. A body that is not JSON makes parse throw.
        d.fetchVersion = [endereco] {
            HttpRequest r;
            r.url = endereco;
            return nlohmann::ordered_json::parse(HttpClient::send(r).body.toStdString());
        };
        d.appConfig = [novo] { return novo->config; };
        d.saveConfig = [novo](const AppConfigDto& c) { novo->config = c; };
        d.appVersion = [] { return QStringLiteral("17.1.9"); };
        d.downloadDir = novo->pasta;
        // The comma operator records the path and then yields true, reporting a successful start.
        // No program is run.
        d.start = [novo](const QString& programa) { return novo->iniciados << programa, true; };
        AutoUpdatePluginLinux::registrar(std::move(d));
        return novo;
    }();
    return *s;
}

// A dashboard environment with a logged-in operator, loaded company data and no NF-e settings.
// Saves are discarded.
class AmbienteAtualizacao : public IDashboardAmbiente {
public:
    QCoro::Task<bool> verificaOperadorLogado() override { co_return true; }
    void irParaLogin() override {}
    bool dadosEmpresaCarregados() override { return true; }
    void carregarDadosEmpresa() override {}
    QCoro::Task<std::optional<NfeConfigDto>> nfeConfig() override { co_return std::nullopt; }
    QCoro::Task<void> salvarNfeConfig(NfeConfigDto) override { co_return; }
    void setModoOffline(bool) override {}
    std::optional<bool> hideValoresDashboardSalvo() override { return false; }
    void salvarHideValoresDashboard(bool) override {}
    // Together with hasToUpdate below this describes an optional update: a newer version exists,
    // but the running one is not under the minimum.
    QCoro::Task<bool> needUpdate() override { co_return true; }
    QCoro::Task<bool> hasToUpdate() override { co_return false; }
    QCoro::Task<void> registrarVersaoMinima() override { co_return; }
    void enviarLogsApi() override {}
};

// Zeroed figures, so the cards and alerts can load without a database.
class SemNumeros : public IDashboardService {
public:
    QCoro::Task<TotalVendasHoje> getTotalVendasHoje() override { co_return TotalVendasHoje{}; }
    QCoro::Task<TotaisCaixaAtual> getTotaisCaixaAtual() override { co_return TotaisCaixaAtual{}; }
    QCoro::Task<TotalAReceber> getTotalAReceber() override { co_return TotalAReceber{}; }
    QCoro::Task<int> getQtdProdutosComEstoqueMenorMinimo() override { co_return 0; }
    QCoro::Task<int> getQtdNotasContingenciaOffline(QString) override { co_return 0; }
};

}  // namespace atualizacao_test

using namespace atualizacao_test;

// Asked with the published version; accepted, the installer comes over the network behind the
// progress dialog, its signature is checked and it is started; the dialog then goes.
TEST(DashboardAtualizacaoTest, VersaoPublicadaDownloadAssinadoEInstaladorIniciado)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    Servico& s = servico();
    DashboardPageAmbiente a;
    a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
    a.isAdmin = [] { return true; };
    a.rotaExiste = [](const QString&) { return false; };
    // Fills the update hooks of the page environment; the other test reads them back as
    // versaoDisponivel and baixarAtualizacao. It has to happen before the page is built from it.
    DashboardModule::ligarAtualizacao(a);
    auto amb = std::make_shared<AmbienteAtualizacao>();
    auto numeros = std::make_shared<SemNumeros>();
    DashboardManager m{std::make_shared<DashboardController>(amb), std::make_shared<TotalVendasHojeCardController>(numeros),
                       std::make_shared<TotaisCaixaAtualCardController>(numeros), std::make_shared<TotalAReceberCardController>(numeros),
                       std::make_shared<DashboardAlertasController>(numeros, amb, [] { return QStringLiteral("d"); }), nullptr, nullptr, nullptr};
    QWidget janela;
    janela.resize(1024, 768);
    auto* page = new DashboardPage(m, a, &janela);
    page->resize(janela.size());
    janela.show();
    QApplication::processEvents();

    // Started without waiting for it: the task cannot finish until someone answers the dialog, so
    // the test plays the user while fim tells when it ends.
    auto fim = startTask(page->update());
    // The condition is polled before the dialog exists, so a null top route has to be ruled out
    // before its name is read.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("atualizacaoDisponivelDialog"); },
                          5000));
    // The whole label must match. The 18.0.0 in it comes from the peer's version answer, which
    // shows that the question was built from what was fetched.
    bool texto = false;
    for (auto* l : ModalRoute::top()->findChildren<QLabel*>()) texto = texto || l->text() == QStringLiteral("Atualizar para a versão 18.0.0?");
    EXPECT_TRUE(texto);
    ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("btn atualizar"))->click();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<AppUpdatingDialog*>(ModalRoute::top()) != nullptr; }));
    janela.grab().save(QStringLiteral("/tmp/dashboard_atualizando_rede.png"));
    // The task ends after download, signature check and start, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return fim->done; }, 15000));
    EXPECT_FALSE(fim->error);
    EXPECT_EQ(ModalRoute::top(), nullptr) << "the progress dialog is closed";
    // Exactly one start holds because this is the first test here to start an installer; the list
    // is shared by the whole process. The assertion also guards the first() below.
    ASSERT_EQ(s.iniciados.size(), 1);
    QFile baixado(s.iniciados.first());
    ASSERT_TRUE(baixado.open(QIODevice::ReadOnly));
    EXPECT_EQ(baixado.readAll(), s.instalador);
}

// The hub's "Atualização disponível" runs the dashboard's flow against the same update service:
// cancelling downloads nothing, accepting downloads and starts the installer once more.
TEST(DashboardAtualizacaoTest, OHubDeConfiguracoesUsaOMesmoFluxo)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    Servico& s = servico();
    // Other tests may already have started installers, so the checks below are relative to this
    // count.
    const qsizetype antes = s.iniciados.size();
    // Serves just to obtain the dashboard's hooks; no dashboard page is built in this test.
    DashboardPageAmbiente a;
    DashboardModule::ligarAtualizacao(a);
    ConfiguracoesController::Dependencias d;
    d.needUpdate = [] { return AtualizacaoAplicativo::perguntarPublicada(); };
    d.rotaExiste = [](const QString&) { return true; };
    const AtualizacaoAplicativo::Ganchos g{a.versaoDisponivel, a.baixarAtualizacao, {}};
    // The hooks are captured by value, so the callback does not depend on the local environment
    // they came from.
    d.onUpdate = [g](QWidget* context) { return AtualizacaoAplicativo::atualizar(context, g); };
    auto c = std::make_shared<ConfiguracoesController>(std::move(d));
    c->iniciar();
    // iniciar() returns before the version answer is in; the flag turns true later, and the page
    // is built after that.
    ASSERT_TRUE(waitUntil([&] { return c->updateAvailable.peek(); }, 30000));
    QWidget janela;
    janela.resize(1280, 720);
    auto* page = new ConfiguracoesPage(c, QStringLiteral("17.1.9"), {}, &janela);
    page->resize(janela.size());
    janela.show();
    QApplication::processEvents();
    // qobject_cast gives null both for a missing entry and for one of another widget type, so the
    // assertion below covers the two.
    auto* entrada = qobject_cast<menu::MenuItemWidget*>(page->entrada(QStringLiteral("Atualização disponível")));
    ASSERT_TRUE(entrada);
    // Generous waits: they end as soon as the state is reached, and a loaded machine downloads slowly.
    for (const char* botao : {"CANCELAR", "ATUALIZAR"}) {
        SCOPED_TRACE(botao);
        // The same entry is tapped in both rounds, cancelling first: that also shows that a
        // refusal leaves the entry usable.
        entrada->tap();
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("atualizacaoDisponivelDialog"); },
                              30000));
        // Wrapped in a QByteArray to compare the text; comparing the bare pointer with a literal
        // would compare addresses.
        if (QByteArray(botao) == "ATUALIZAR") janela.grab().save(QStringLiteral("/tmp/configuracoes_atualizacao.png"));
        for (auto* b : ModalRoute::top()->findChildren<QPushButton*>())
            if (b->text() == QString::fromLatin1(botao)) b->click();
        if (QByteArray(botao) == "CANCELAR") {
            ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
            settle();
            EXPECT_EQ(s.iniciados.size(), antes);
        } else {
            // Both conditions are needed: the start is recorded while the progress dialog may
            // still be open, and the page must not be deleted under it.
            ASSERT_TRUE(waitUntil([&] { return s.iniciados.size() == antes + 1 && ModalRoute::top() == nullptr; }, 60000));
        }
    }
    // Deleting a child takes it out of the window's list, so the window does not delete it again.
    delete page;
}

// Only an administrator opens the hub; its page asks the same update service (registered first:
// the plugin is the process's one).
class HubAdministradorTest : public DbTest {};

TEST_F(HubAdministradorTest, SoUmAdministradorAbreOHub)
{
    servico();
    auto app = std::make_shared<AppController>(nullptr);
    Injector injector;
    // The injector hands out this very instance, so changing the operator on it below is seen by
    // the next page request without rebuilding anything.
    injector.bindInstance<AppController>(app);
    AppModule::ligarInterfacesEstadoGlobal(injector);
    const std::vector<ModuleRoute> rotas = ConfiguracoesModule().routes();
    // The rest of the test relies on the first route being the hub itself.
    ASSERT_EQ(rotas.front().path, QStringLiteral("/"));
    RouteArgs args;
    args.injector = &injector;
    OperadorDto caixa;
    caixa.funcao = EnumFuncaoOperador::caixa;
    app->operador = caixa;
    try {
        // The refusal is thrown while the page is being made, so the delete has nothing to do in
        // the expected case; it frees the page if one does come back.
        delete rotas.front().page(args);
        ADD_FAILURE() << "abriu para um operador de caixa";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Apenas usuários administradores podem acessar as configurações."));
    }
    OperadorDto admin;
    admin.funcao = EnumFuncaoOperador::admin;
    // Same route and same arguments as before; the operator's role is all that differs between
    // refusal and page.
    app->operador = admin;
    auto* page = qobject_cast<ConfiguracoesPage*>(rotas.front().page(args));
    ASSERT_TRUE(page);
    // The summary loads from this test's database.
    EXPECT_TRUE(waitUntil([&] { return page->controller().configuracoesResumoDto.peek().has_value(); }));
    // The page was made without a parent, so the test owns it and destroys it before the fixture
    // tears down.
    delete page;
    settle();
}
