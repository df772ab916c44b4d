/*
 * Exercises password recovery end to end: choosing a login, sending a code by e-mail within a
 * resend limit, saving the new password and logging in with it. The first tests drive the
 * controllers directly, with a clock held in the fixture; the last two drive the pages through a
 * real root view. Both kinds share the database and the scripted server that SetUp prepares, so
 * rows written through the services are what the pages read. Database state outlives a loop pass,
 * so the loops that need a fresh resend count reset it themselves.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "api/api_test.h"
#include "app_controller.h"
#include "app_module.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/components/confirmar_email_dialog.h"
#include "modules/operador/login/login_controller.h"
#include "modules/operador/login/login_page.h"
#include "modules/operador/recuperar_senha/recuperar_senha_controller.h"
#include "modules/operador/recuperar_senha/recuperar_senha_page.h"
#include "modules/operador/services/operador_service.h"
#include "root_view.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "shared/repositories/base_centralizada_context.h"

using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

// Scripted answers are registered under this path and pedidos() counts by it, so token requests,
// which go to another path, stay out of the count.
const std::string kCaminho = "/public/api/v1/operador/confirmar_email";

// Turns a refusal into a value that a test can compare. An empty result means that nothing was
// thrown; an exception of an unrelated type passes through and fails the test.
template <typename F>
QString falhaDe(F&& f)
{
    try {
        f();
        return {};
    } catch (const AppException& e) {
        return e.message();
    }
}

// Every text shown in a widget, joined.
QString textos(QWidget* w)
{
    QStringList t;
    // findChildren descends through the whole tree, hidden labels included, but leaves out w
    // itself and text held elsewhere, such as the contents of a line edit.
    for (QLabel* l : w->findChildren<QLabel*>()) t << l->text();
    return t.join(QLatin1Char('|'));
}

// Runs a coroutine to its end from a plain test function. It waits up to 60000 ms, throws if the
// task is still open then, rethrows the task's own exception in the caller, and otherwise returns
// the value; for a void task the last line is compiled out. The rethrow is what lets enviar()
// catch an AppException from a send.
template <typename T>
T esperar(QCoro::Task<T> task)
{
    auto out = startTask(std::move(task));
    waitUntil([&] { return out->done; }, 60000);
    if (!out->done) throw std::runtime_error("não terminou");
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return *out->value;
}

// The display name is the login in capitals, so "caixa" becomes "CAIXA", the form the page test
// looks for on the recovery page. No id is set here; it comes from saving.
OperadorDto operador(const QString& login, const QString& senha, EnumFuncaoOperador funcao)
{
    OperadorDto o;
    o.nome = login.toUpper();
    o.login = login;
    o.senha = senha;
    o.funcao = funcao;
    return o;
}

// The account service on 127.0.0.1, a temporary database with two operators and the company.
class RecuperarSenhaTest : public api_test::ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        setEnv("QUELVO_API_URL", server.baseUrl() + "/public/api/");
        server.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"conta-T1"})"));
        // Has to come before the first service call, so that the operators saved below do not go
        // through a connection left open earlier.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        operadores = std::make_shared<OperadorService>();
        admin = operador(QStringLiteral("admin"), QStringLiteral("a1"), EnumFuncaoOperador::admin);
        caixa = operador(QStringLiteral("caixa"), QStringLiteral("c1"), EnumFuncaoOperador::caixa);
        // The saved records are assigned back because later checks use base.id, which operador()
        // leaves unset.
        admin = operadores->saveOrUpdate(admin);
        caixa = operadores->saveOrUpdate(caixa);
        config = std::make_shared<AppConfigService>(std::make_shared<AppConfigRepositoryLocal>(),
                                                    std::make_shared<AppConfigDefaultUfRepositoryLocal>());
        AppConfigDto c;
        // One configuration row has to exist before a test runs: qtd() and the tests dereference
        // getFirst() without checking it.
        config->saveOrUpdate(c);
        app = std::make_unique<AppController>(config, [] { return QVariantMap{}; });
        empresa.cpfCnpj = QStringLiteral("11222333000181");
        empresa.email = QStringLiteral("padaria@exemplo.com.br");
        app->dadosEmpresa = empresa;
        // A fixed time replaces the real clock. Controllers from abrir() read it on demand, so a
        // test moves time by assigning to this field.
        agora = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    }
    // The database is closed and the shared static state put back before the base class cleans up,
    // so the next test does not inherit this one's connection or context.
    void TearDown() override
    {
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        BaseCentralizadaContext::install(nullptr);
        ApiTest::TearDown();
    }
    // Builds a controller over the fixture's services and loads it. The clock is replaced after
    // load(), and the lambda reads the fixture's agora at each call, so a later change also
    // reaches a controller that is already open. The controller gets a bare pointer to app and
    // must not outlive it.
    std::unique_ptr<LoginController> abrir()
    {
        auto c = std::make_unique<LoginController>(std::make_shared<LoginService>(), operadores, config, app.get());
        c->load();
        c->agora = [this] { return agora; };
        return c;
    }
    // The code, or the failure's text.
    QString enviar(LoginController& c)
    {
        try {
            return esperar(c.enviarEmail());
        } catch (const AppException& e) {
            // The prefix keeps a refusal distinct from a code, so one string comparison covers
            // both outcomes.
            return QStringLiteral("erro: ") + e.message();
        }
    }
    // Read through the configuration service rather than from a controller, so it shows what was
    // stored.
    int qtd() { return config->getFirst()->qtdReenvioEmailRecuperarSenha; }
    int pedidos()
    {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == kCaminho;
        return n;
    }

    FakeHttpServer server;
    std::shared_ptr<OperadorService> operadores;
    std::shared_ptr<AppConfigService> config;
    std::unique_ptr<AppController> app;
    DadosEmpresaDto empresa;
    OperadorDto admin, caixa;
    QDateTime agora;
};

TEST_F(RecuperarSenhaTest, TheChosenLoginMustExist)
{
    auto c = abrir();
    // Null, empty and blank logins give the same message. The checks after the loop show that
    // matching is case-sensitive: "Caixa" is not found while "caixa" is.
    for (const QString& vazio : {QString(), QStringLiteral(""), QStringLiteral("   ")})
        EXPECT_EQ(falhaDe([&] { c->getOperador(vazio); }), QStringLiteral("Preencha o login."));
    EXPECT_EQ(falhaDe([&] { c->getOperador(QStringLiteral("Caixa")); }), QStringLiteral("Usuário não encontrado com o login: Caixa."));
    EXPECT_EQ(c->getOperador(QStringLiteral("caixa")).base.id, caixa.base.id);
}

// Three sends in a row; then the window decides, in whole minutes truncated.
TEST_F(RecuperarSenhaTest, ResendWindow)
{
    server.answer("POST", kCaminho, ScriptedAnswer(200, R"({"code":"4821"})"));
    auto c = abrir();
    for (int i = 0; i < 3; ++i) {
        // The clock advances before each send, so the three fall at 09:01, 09:02 and 09:03, and
        // the hour is measured from the last of them.
        agora = agora.addSecs(60);
        EXPECT_EQ(enviar(*c), QStringLiteral("4821"));
    }
    EXPECT_EQ(qtd(), 3);
    // The cases below are offsets from this third send. Ten minutes later 50 remain; 59 minutes
    // later 1 remains; at 59 minutes 30 seconds the 30 seconds left truncate to 0 whole minutes
    // and the send goes through.
    const QDateTime terceiro = agora;
    struct Caso {
        int segundosDepois;
        QString esperado;
    } casos[] = {
        {10 * 60, QStringLiteral("erro: Você ultrapassou o limite permitido de reenvio de e-mails. Aguarde 50 minuto(s).")},
        {59 * 60, QStringLiteral("erro: Você ultrapassou o limite permitido de reenvio de e-mails. Aguarde 1 minuto(s).")},
        {59 * 60 + 30, QStringLiteral("4821")},
    };
    for (const Caso& k : casos) {
        // Set from the third send rather than added up, because a refused attempt must not push
        // the window forward.
        agora = terceiro.addSecs(k.segundosDepois);
        EXPECT_EQ(enviar(*c), k.esperado) << k.segundosDepois;
    }
    // The refusals sent nothing and counted nothing; the accepted one reset the count first.
    EXPECT_EQ(pedidos(), 4);
    // Three sends from the first loop and the one accepted case give the 4 requests above; the
    // stored count went from 3 to 0 and then to 1.
    EXPECT_EQ(qtd(), 1);

    // A spent count without a time waits the whole hour.
    AppConfigDto semHora = *config->getFirst();
    semHora.qtdReenvioEmailRecuperarSenha = 3;
    semHora.dataHoraUltimoReenvioEmailRecuperarSenha.reset();
    config->saveOrUpdate(semHora);
    // The row was changed behind the open controller, so a new one is made to load it.
    c = abrir();
    EXPECT_EQ(enviar(*c), QStringLiteral("erro: Você ultrapassou o limite permitido de reenvio de e-mails. Aguarde 60 minuto(s)."));

    // The exempt company is never refused; its count keeps being reset.
    InstalacaoSettings::setValue(QStringLiteral("cpfCnpjSemLimiteReenvioEmail"), empresa.cpfCnpj.value());
    c = abrir();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(enviar(*c), QStringLiteral("4821"));
    // Starting from the spent count of 3, five sends without a reset would leave 8; a value of at
    // most 3 shows that resets took place.
    EXPECT_LE(qtd(), 3);
}

TEST_F(RecuperarSenhaTest, WhatTheServiceAnswers)
{
    struct Caso {
        const char* nome;
        std::vector<ScriptedAnswer> respostas;
        // Whether the send raises the stored count by one. A 200 answer without a code still
        // counts, while a 500 does not.
        bool conta;
        QString esperado;  // empty: the ApiException's own text
    } casos[] = {
        {"code", {ScriptedAnswer(200, R"({"code":"0042"})")}, true, QStringLiteral("0042")},
        {"no code", {ScriptedAnswer(200, R"({"message":"ok"})")}, true, QStringLiteral("erro: Não foi possível gerar o código de verificação.")},
        {"refused token once", {ScriptedAnswer(403, R"({})"), ScriptedAnswer(200, R"({"code":"7777"})")}, true, QStringLiteral("7777")},
        {"server error", {ScriptedAnswer(500, R"({"message":"falhou"})")}, false, QString()},
    };
    for (const Caso& k : casos) {
        // A server per case keeps its scripted answers and its request list apart from the other
        // cases. It is declared inside the loop, so it is gone when the pass ends.
        FakeHttpServer servico;
        setEnv("QUELVO_API_URL", servico.baseUrl() + "/public/api/");
        // Drops the account token kept from an earlier case, so this case asks its own server for
        // one.
        QuelvoApi::resetAccountToken();
        servico.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"conta-T2"})"));
        for (const ScriptedAnswer& r : k.respostas) servico.answer("POST", kCaminho, r);
        // Each case from a fresh count: three counted sends in a row would close the window.
        AppConfigDto zerado = *config->getFirst();
        zerado.qtdReenvioEmailRecuperarSenha = 0;
        zerado.dataHoraUltimoReenvioEmailRecuperarSenha.reset();
        config->saveOrUpdate(zerado);
        auto c = abrir();
        const int antes = qtd();
        const QString obtido = enviar(*c);
        // The table gives no text for the server error, so the "erro: " prefix is what is required
        // there; a returned code would fail.
        if (k.esperado.isEmpty()) {
            EXPECT_TRUE(obtido.startsWith(QStringLiteral("erro: "))) << k.nome << obtido.toStdString();
        } else {
            EXPECT_EQ(obtido, k.esperado) << k.nome;
        }
        // For the refused token two requests reach the path, yet the count rises by one: it
        // follows the user's send, not the HTTP calls.
        EXPECT_EQ(qtd(), antes + (k.conta ? 1 : 0)) << k.nome;
        // The stored time equals the fixture's clock, which shows that the send was stamped
        // through the replaced agora.
        if (k.conta) EXPECT_EQ(config->getFirst()->dataHoraUltimoReenvioEmailRecuperarSenha, agora) << k.nome;
        // Stops here if nothing arrived, as the check on lastRequest() below needs at least one
        // request.
        ASSERT_GT(servico.requestCount(), 0u) << k.nome << " " << obtido.toStdString();
        EXPECT_EQ(api_test::bodyOf(servico.lastRequest())["cnpj"], "11222333000181") << k.nome;
    }
    // Neither the code nor the token reaches the log.
    EXPECT_FALSE(logText().contains(QStringLiteral("0042")));
    EXPECT_FALSE(logText().contains(QStringLiteral("conta-T2")));

    // The URL still points at the last case's server, which no longer exists, and that case left
    // the count at 0. The expected message can therefore come neither from the network nor from
    // the resend window, but from the missing company.
    app->dadosEmpresa = std::nullopt;
    auto c = abrir();
    EXPECT_EQ(enviar(*c), QStringLiteral("erro: Não foi possível encontrar os dados da empresa."));
}

TEST_F(RecuperarSenhaTest, SavingStoresThePasswordKeepsTheRememberedLoginAndLogsIn)
{
    auto logins = std::make_shared<LoginService>();
    // The cashier is remembered by this installation; the administrator is not.
    OperadorDto lembrado = caixa;
    LoginDto l = LoginDto::novo(lembrado);
    logins->saveOrUpdate(l);
    AppConfigDto c = *config->getFirst();
    c.idOperador = caixa.base.id;
    // The configuration keeps its own copy of the password beside the one in the login list. The
    // recovery has to change both, or the cashier would drop off the login page.
    c.senhaOperadorLogado = QStringLiteral("c1");
    config->saveOrUpdate(c);
    // The login page lists a remembered operator only while both stored passwords agree.
    const auto lembradoComSenha = [&](const QString& senha) {
        for (const LoginDto& d : logins->buscarOperadores())
            if (d.operador.base.id == caixa.base.id) return d.operador.senha == senha;
        return false;
    };
    ASSERT_TRUE(lembradoComSenha(QStringLiteral("c1")));

    // With the administrator second, the checks after the loop also prove that changing another
    // operator's password leaves the cashier's remembered one alone and adds no login entry.
    for (const OperadorDto& o : {caixa, admin}) {
        RecuperarSenhaController r(operadores, logins, config, app.get());
        r.operador = o;
        r.setNovaSenha(QStringLiteral("nova-") + o.login);
        esperar(r.save());
        EXPECT_TRUE(r.trocouSenha());
        EXPECT_EQ(app->operador.value()->login, o.login);
        EXPECT_TRUE(operadores->getByLoginAndSenha(o.login, QStringLiteral("nova-") + o.login));
        // The save does not touch o, so o.senha is still the old password, which must no longer
        // match.
        EXPECT_FALSE(operadores->getByLoginAndSenha(o.login, o.senha));
    }
    EXPECT_EQ(logins->getByIdOperador(caixa.base.id.value())->operador.senha, QStringLiteral("nova-caixa"));
    EXPECT_EQ(config->getFirst()->senhaOperadorLogado, QStringLiteral("nova-caixa"));
    EXPECT_FALSE(logins->getByIdOperador(admin.base.id.value()));
    EXPECT_TRUE(lembradoComSenha(QStringLiteral("nova-caixa")));

    // The next start offers the remembered cashier with the new password, and it logs in.
    app->limparOperador();
    auto login = abrir();
    EXPECT_EQ(login->login(), QStringLiteral("caixa"));
    EXPECT_EQ(login->senha(), QStringLiteral("nova-caixa"));
    EXPECT_FALSE(login->usarNovaConta());
    EXPECT_NO_THROW(login->realizarLogin());
    ASSERT_TRUE(app->operador.value());
    EXPECT_EQ(app->operador.value()->login, QStringLiteral("caixa"));
    app->limparOperador();

    // Leaving unsaved logs nobody in.
    RecuperarSenhaController r(operadores, logins, config, app.get());
    r.operador = admin;
    r.abandonar();
    // The operator was cleared just above, so a value here would have to come from abandonar().
    EXPECT_FALSE(app->operador.value());
}

// The real root with stand-ins for the dashboard and the sale screen.
class Tela : public Module {
public:
    explicit Tela(QString nome) : nome_(std::move(nome)) {}
    std::vector<ModuleRoute> routes() const override
    {
        // The lambda copies the name, so the route can still build its page after the module
        // object is gone.
        return {ModuleRoute::child(QStringLiteral("/"), [n = nome_](const RouteArgs&) {
            auto* w = new QLabel(n);
            w->setObjectName(n);
            return w;
        })};
    }

private:
    QString nome_;
};
class Raiz : public AppModule {
public:
    std::vector<ModuleRoute> routes() const override
    {
        auto r = AppModule::routes();
        // Appended to the application's own routes: login and recovery use the real pages, while
        // arriving at /dashboard or /pdv just builds a label.
        r.push_back(ModuleRoute::nested(QStringLiteral("/dashboard"), [] { return std::make_shared<Tela>(QStringLiteral("painel")); }));
        r.push_back(ModuleRoute::nested(QStringLiteral("/pdv"), [] { return std::make_shared<Tela>(QStringLiteral("pdv")); }));
        return r;
    }
};

// Looks once through the open routes and returns the first of type D, or null. It does not wait,
// so a test that expects a dialog polls it through waitUntil.
template <typename D>
D* dialogo()
{
    for (ModalRoute* r : ModalRoute::openRoutes())
        if (auto* d = qobject_cast<D*>(r)) return d;
    return nullptr;
}

TEST_F(RecuperarSenhaTest, PageFlowFromTheLoginToTheSaleScreen)
{
    server.answer("POST", kCaminho, ScriptedAnswer(200, R"({"code":"1234"})"));
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        SCOPED_TRACE(tamanho.width());
        RootView view;
        view.start(std::make_shared<Raiz>(), tamanho);
        // The root view has a controller of its own, separate from the fixture's app, so the
        // company is given to it before a code is requested.
        view.widget->controller().dadosEmpresa = empresa;
        view.router().navigate(QStringLiteral("/operador/login"));
        LoginPage* page = nullptr;
        // The page can be current before its operators are loaded, and the test needs a filled
        // list to choose from.
        ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<LoginPage*>(view.router().currentPage())) && page->usuarios()->count() > 0; }, 5000));
        settle();
        // Gives "_400" and "_1280", so the pictures of one pass do not overwrite those of the
        // other.
        const QString sufixo = QStringLiteral("_%1").arg(tamanho.width());
        EXPECT_TRUE(page->redefinirSenhaButton()->isVisible());
        view.shot(QStringLiteral("recuperar_login") + sufixo, QStringLiteral("/tmp"));

        const int indice = page->usuarios()->findText(QStringLiteral("caixa"));
        page->usuarios()->setCurrentIndex(indice);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the signal is sent by hand to make the page take the operator.
        emit page->usuarios()->activated(indice);
        // By keyboard: the button takes the focus and Space presses it.
        page->redefinirSenhaButton()->setFocus();
        QTest::keyClick(page->redefinirSenhaButton(), Qt::Key_Space);
        ConfirmarEmailDialog* confirmar = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (confirmar = dialogo<ConfirmarEmailDialog>()) != nullptr; }, 5000));
        settle();
        view.shot(QStringLiteral("recuperar_codigo") + sufixo, QStringLiteral("/tmp"));
        QTest::keyClicks(confirmar->campoCodigo()->edit(), QStringLiteral("1234"));
        QTest::keyClick(confirmar->campoCodigo()->edit(), Qt::Key_Return);

        RecuperarSenhaPage* recuperar = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (recuperar = qobject_cast<RecuperarSenhaPage*>(view.router().currentPage())) != nullptr; }, 5000));
        settle();
        EXPECT_TRUE(textos(recuperar).contains(QStringLiteral("Escolha uma nova senha para o usuário <b>CAIXA</b>")));
        QTest::keyClicks(recuperar->senha()->edit(), QStringLiteral("nova1"));
        QTest::keyClick(recuperar->senha()->edit(), Qt::Key_Return);
        QTest::keyClicks(recuperar->confirmacao()->edit(), QStringLiteral("nova2"));
        // "nova1" and "nova2" differ, so Enter must show the error on the field instead of saving.
        QTest::keyClick(recuperar->confirmacao()->edit(), Qt::Key_Return);
        settle();
        EXPECT_EQ(recuperar->confirmacao()->errorText(), QStringLiteral("Senha de confirmação errada"));
        view.shot(QStringLiteral("recuperar_pagina") + sufixo, QStringLiteral("/tmp"));
        // setText() replaces the content of the field; typing would append to "nova2".
        recuperar->confirmacao()->edit()->setText(QStringLiteral("nova1"));
        QTest::keyClick(recuperar->confirmacao()->edit(), Qt::Key_Return);

        ASSERT_TRUE(waitUntil([&] { return view.router().currentPath().startsWith(QStringLiteral("/pdv")); }, 5000));
        EXPECT_EQ(view.widget->controller().operador.value()->login, QStringLiteral("caixa"));
        EXPECT_TRUE(operadores->getByLoginAndSenha(QStringLiteral("caixa"), QStringLiteral("nova1")));
        // Back to the old password for the next size.
        OperadorDto volta = *operadores->getByLogin(QStringLiteral("caixa"));
        volta.senha = QStringLiteral("c1");
        operadores->redefinirSenha(volta);
        AppConfigDto zerado = *config->getFirst();
        // Each pass sends one code, so the count is cleared as well and the next pass starts with
        // none spent.
        zerado.qtdReenvioEmailRecuperarSenha = 0;
        config->saveOrUpdate(zerado);
    }
}

TEST_F(RecuperarSenhaTest, LeavingTheRecoveryPageUnsavedTellsSo)
{
    server.answer("POST", kCaminho, ScriptedAnswer(200, R"({"code":"1234"})"));
    RootView view;
    view.start(std::make_shared<Raiz>(), QSize(1280, 720));
    view.widget->controller().dadosEmpresa = empresa;
    view.router().navigate(QStringLiteral("/operador/login"));
    LoginPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<LoginPage*>(view.router().currentPage())) && page->usuarios()->count() > 0; }, 5000));
    QTest::mouseClick(page->redefinirSenhaButton(), Qt::LeftButton);
    ConfirmarEmailDialog* confirmar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirmar = dialogo<ConfirmarEmailDialog>()) != nullptr; }, 5000));
    QTest::keyClicks(confirmar->campoCodigo()->edit(), QStringLiteral("1234"));
    confirmar->confirmar();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<RecuperarSenhaPage*>(view.router().currentPage()) != nullptr; }, 5000));
    view.router().maybePop();
    ASSERT_TRUE(waitUntil([] { return dialogo<ErrorDialog>() != nullptr; }, 5000));
    EXPECT_TRUE(textos(dialogo<ErrorDialog>()).contains(QStringLiteral("Sua senha não foi alterada.")));
    EXPECT_FALSE(view.widget->controller().operador.value());
    // Compares pointers: the login page underneath is the same object as before, not one built
    // again.
    EXPECT_EQ(view.router().currentPage(), page);
}

}  // namespace
