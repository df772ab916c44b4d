/*
 * Tests the operator login from three sides: the login controller alone, the login page inside the
 * real root module, and the dialog that asks an administrator for a permission. The base fixture
 * saves three operators and a settings row, and every controller a test opens works on the same
 * services and session, so a later one sees what an earlier one left behind. Controller tests
 * judge a login by its error message, the route it returns and the rows of the login table. The
 * window tests click and type, then wait for the event loop before they check.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "app_controller.h"
#include "app_module.h"
#include "db_test.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "modules/operador/login/login_controller.h"
#include "modules/operador/login/login_page.h"
#include "modules/operador/services/operador_service.h"
#include "root_view.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// Gives the message of the AppException a call throws, or an empty text if it throws nothing, so a
// test can compare success and refusal alike. Other exceptions pass through and fail the test.
template <typename F>
QString falha(F&& f)
{
    try {
        f();
        return {};
    } catch (const AppException& e) {
        return e.message();
    }
}

OperadorDto operador(const QString& login, const QString& senha, EnumFuncaoOperador funcao)
{
    OperadorDto o;
    o.nome = login.toUpper();
    o.login = login;
    o.senha = senha;
    o.funcao = funcao;
    return o;
}

// Each test begins with an administrator, a cashier and an attendant saved, a settings row, and
// nobody remembered. Whatever passes from one opened controller to the next does so through the
// database, the services or app.
class LoginTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        operadores = std::make_shared<OperadorService>();
        admin = operador(QStringLiteral("admin"), QStringLiteral("a1"), EnumFuncaoOperador::admin);
        caixa = operador(QStringLiteral("caixa"), QStringLiteral("c1"), EnumFuncaoOperador::caixa);
        atendente = operador(QStringLiteral("Beto"), QStringLiteral("b1"), EnumFuncaoOperador::atendente);
        // The results are not kept: DialogoTest later reads admin.base.id and caixa.base.id from
        // these members, so the save must write the new id into the object passed in.
        operadores->saveOrUpdate(admin);
        operadores->saveOrUpdate(caixa);
        operadores->saveOrUpdate(atendente);
        config = std::make_shared<AppConfigService>(std::make_shared<AppConfigRepositoryLocal>(),
                                                    std::make_shared<AppConfigDefaultUfRepositoryLocal>());
        AppConfigDto c;
        config->saveOrUpdate(c);
        app = std::make_unique<AppController>(config, [] { return QVariantMap{}; });
    }
    // Works like opening the login page anew: a fresh controller that has run load(). It gets a
    // plain pointer to app, so it must not outlive the fixture.
    std::unique_ptr<LoginController> abrir()
    {
        auto c = std::make_unique<LoginController>(std::make_shared<LoginService>(), operadores, config, app.get());
        c->load();
        return c;
    }
    // rota is assigned only when realizarLogin returns, so after a refused login it still holds
    // the route of the last successful one.
    QString entrar(LoginController& c, const QString& login, const QString& senha, bool lembrar)
    {
        c.setLogin(login);
        c.setSenha(senha);
        c.setLembrarLogin(lembrar);
        return falha([&] { rota = c.realizarLogin(); });
    }
    int lembrados() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM login WHERE data_hora_deletado IS NULL")).toInt(); }

    std::shared_ptr<OperadorService> operadores;
    std::shared_ptr<AppConfigService> config;
    std::unique_ptr<AppController> app;
    OperadorDto admin, caixa, atendente;
    QString rota;
};

TEST_F(LoginTest, RememberedForgottenAndChangedPassword)
{
    auto c = abrir();
    // Code-unit order: upper case first; no remembered login, so an empty password.
    ASSERT_EQ(c->operadores().size(), 3u);
    EXPECT_EQ(c->operadores()[0].login, QStringLiteral("Beto"));
    EXPECT_EQ(c->operadorLogado()->login, QStringLiteral("Beto"));
    EXPECT_TRUE(c->usarNovaConta());
    EXPECT_TRUE(c->senha().isEmpty());

    // "C1" differs from the stored "c1" only in case and is refused. Remembering was asked for, so
    // the zero below shows that a refused login writes no row.
    EXPECT_EQ(entrar(*c, QStringLiteral("caixa"), QStringLiteral("C1"), true), QStringLiteral("Usuário não encontrado com este login e senha."));
    EXPECT_EQ(lembrados(), 0);
    EXPECT_FALSE(app->operador.value());

    EXPECT_EQ(entrar(*c, QStringLiteral("caixa"), QStringLiteral("c1"), true), QString());
    EXPECT_EQ(rota, QStringLiteral("/dashboard/"));
    EXPECT_EQ(app->operador.value()->login, QStringLiteral("caixa"));
    EXPECT_EQ(lembrados(), 1);
    // Stored encrypted like the operator's own password.
    EXPECT_NE(db().scalar(QStringLiteral("SELECT senha FROM login")).toString(), QStringLiteral("c1"));

    // The next opening starts on that user with the remembered password, listed once.
    c = abrir();
    EXPECT_EQ(c->operadores().size(), 3u);
    EXPECT_EQ(c->operadorLogado()->login, QStringLiteral("caixa"));
    EXPECT_FALSE(c->usarNovaConta());
    EXPECT_EQ(c->senha(), QStringLiteral("c1"));
    EXPECT_EQ(falha([&] { rota = c->realizarLogin(); }), QString());
    EXPECT_EQ(lembrados(), 1);

    // Logging in without the box leaves the remembered row but clears the settings' password.
    EXPECT_EQ(entrar(*c, QStringLiteral("admin"), QStringLiteral("a1"), false), QString());
    EXPECT_EQ(lembrados(), 1);
    EXPECT_FALSE(config->getFirst()->senhaOperadorLogado);

    // A password changed elsewhere drops the remembered login.
    OperadorDto mudado = *operadores->getByLogin(QStringLiteral("caixa"));
    mudado.senha = QStringLiteral("nova");
    operadores->saveOrUpdate(mudado);
    c = abrir();
    for (const LoginStore& s : c->operadores()) EXPECT_TRUE(s.senha.isEmpty()) << s.login.toStdString();
}

TEST_F(LoginTest, ForgettingTheLastOperatorClearsTheSession)
{
    auto c = abrir();
    ASSERT_EQ(entrar(*c, QStringLiteral("caixa"), QStringLiteral("c1"), true), QString());
    c = abrir();
    EXPECT_EQ(falha([&] { c->esquecerOperador(QStringLiteral("caixa"), QStringLiteral("errada")); }),
              QStringLiteral("Usuário não encontrado."));
    // Not wrapped in falha, so a refusal here fails the test. With the right password the
    // remembered row, the session and the remember box are cleared together.
    c->esquecerOperador(QStringLiteral("caixa"), QStringLiteral("c1"));
    EXPECT_EQ(lembrados(), 0);
    EXPECT_FALSE(app->operador.value());
    EXPECT_FALSE(c->lembrarLogin());
    for (const LoginStore& s : c->operadores()) EXPECT_TRUE(s.senha.isEmpty());
}

TEST_F(LoginTest, ReportsModeRefusesACashierBeforeWritingAnything)
{
    auto c = abrir();
    ASSERT_EQ(entrar(*c, QStringLiteral("admin"), QStringLiteral("a1"), false), QString());
    const auto antes = config->getFirst();

    c = abrir();
    c->irParaRelatorios = true;
    // Asks to be remembered, so that a check made too late would leave a row in the login table.
    EXPECT_EQ(entrar(*c, QStringLiteral("caixa"), QStringLiteral("c1"), true),
              QStringLiteral("Usuário caixa não tem permissão para acessar os relatórios."));
    // The administrator stays logged in; nothing was remembered.
    EXPECT_EQ(app->operador.value()->login, QStringLiteral("admin"));
    EXPECT_EQ(lembrados(), 0);
    EXPECT_EQ(config->getFirst()->idOperador, antes->idOperador);

    // The administrator and the attendant both get in; of the three operators saved only the
    // cashier is turned away.
    for (const char* login : {"admin", "Beto"}) {
        c = abrir();
        c->irParaRelatorios = true;
        // QByteArray makes the comparison one of text; two const char pointers would be compared
        // by address.
        EXPECT_EQ(entrar(*c, QString::fromLatin1(login), login == QByteArray("admin") ? QStringLiteral("a1") : QStringLiteral("b1"), false),
                  QString());
        EXPECT_EQ(rota, QStringLiteral("/relatorios/"));
    }
}

// The real root module with a stand-in dashboard.
class Painel : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) {
            auto* w = new QLabel(QStringLiteral("painel"));
            w->setObjectName(QStringLiteral("painel"));
            return w;
        })};
    }
};
class RaizComPainel : public AppModule {
public:
    std::vector<ModuleRoute> routes() const override
    {
        auto r = AppModule::routes();
        r.push_back(ModuleRoute::nested(QStringLiteral("/dashboard"), [] { return std::make_shared<Painel>(); }));
        return r;
    }
};

// The page can be there before its users are, so the wait also asks for a filled combo box. If
// time runs out the result is null or a page with no users.
LoginPage* paginaLogin(RootView& view)
{
    view.router().navigate(QStringLiteral("/operador/login"));
    LoginPage* p = nullptr;
    waitUntil([&] { return (p = qobject_cast<LoginPage*>(view.router().currentPage())) && p->usuarios()->count() > 0; }, 5000);
    return p;
}

TEST_F(LoginTest, PageLogsInAndReplacesTheStack)
{
    RootView view;
    view.start(std::make_shared<RaizComPainel>(), QSize(1100, 700));
    LoginPage* page = paginaLogin(view);
    ASSERT_TRUE(page);
    settle();
    EXPECT_FALSE(page->layoutPequeno());
    EXPECT_TRUE(page->findChild<QLabel*>() != nullptr);
    EXPECT_TRUE(page->lembrar()->isVisible());
    EXPECT_FALSE(page->esquecer()->isVisible());
    view.shot(QStringLiteral("login_grande"), QStringLiteral("/tmp"));

    view.window.resize(991, 700);
    settle();
    EXPECT_TRUE(page->layoutPequeno());
    view.shot(QStringLiteral("login_pequeno"), QStringLiteral("/tmp"));
    // The layout depends on the width of the page, not of the window. Adding the difference
    // between the two makes the page itself 992 wide, the first large width: if the window were 20
    // wider than the page, it would be set to 1012.
    view.window.resize(992 + (view.window.width() - page->width()), 700);
    settle();
    EXPECT_FALSE(page->layoutPequeno());

    // Wrong password: the error dialog, the page stays.
    const int indice = page->usuarios()->findText(QStringLiteral("admin"));
    page->usuarios()->setCurrentIndex(indice);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so
    // the test sends it to act like one.
    emit page->usuarios()->activated(indice);
    page->senhaEdit()->setText(QStringLiteral("errada"));
    QTest::mouseClick(page->entrarButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 5000));
    view.shot(QStringLiteral("login_erro"), QStringLiteral("/tmp"));
    ModalRoute::top()->dismiss();
    settle();
    EXPECT_EQ(view.router().currentPage(), page);

    page->senhaEdit()->setText(QStringLiteral("a1"));
    QTest::mouseClick(page->entrarButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath().startsWith(QStringLiteral("/dashboard")); }, 5000));
    // One entry in the stack means the login page is gone and going back cannot reach it.
    EXPECT_EQ(view.router().stackPaths().size(), 1);
    EXPECT_EQ(view.widget->controller().operador.value()->login, QStringLiteral("admin"));
}

// The log service over the real table, failing on demand.
struct LogFalho : ILogAutenticacaoService {
    LogAutenticacaoService real;
    bool falhar = false;
    LogAutenticacaoDto saveOrUpdate(LogAutenticacaoDto& r) override
    {
        if (falhar) throw AppException(QStringLiteral("disco cheio"));
        return real.saveOrUpdate(r);
    }
    std::vector<RegistroAutenticacaoDto> getRegistros(const FiltroRegistrosAutenticacao& f) override { return real.getRegistros(f); }
};

// Adds to the login fixture a window to open the dialog over and a log service shared with the
// controller, so a test can switch falhar while the dialog is open.
class DialogoTest : public LoginTest {
protected:
    // The task ends when the dialog closes, so a test starts it with startTask and drives the
    // dialog meanwhile. Without titulo the dialog shows its default title, "Sem permissão".
    QCoro::Task<bool> abrirDialogo(std::shared_ptr<SolicitarPermissaoAdminDialogController> c, std::optional<QString> titulo = {})
    {
        return SolicitarPermissaoAdminDialog::show(&window, c, QStringLiteral("Permissão concedida para abrir a gaveta de dinheiro"),
                                                   QStringLiteral("Usuário sem permissão para abrir a gaveta."),
                                                   EnumTipoAutenticacao::abrirGaveta, titulo);
    }
    // Searches all open routes, since an ErrorDialog may lie on top of the one wanted; null once
    // that one is closed.
    SolicitarPermissaoAdminDialog* dialogo()
    {
        for (ModalRoute* r : ModalRoute::openRoutes())
            if (auto* d = qobject_cast<SolicitarPermissaoAdminDialog*>(r)) return d;
        return nullptr;
    }
    std::shared_ptr<SolicitarPermissaoAdminDialogController> controller()
    {
        return std::make_shared<SolicitarPermissaoAdminDialogController>(operadores, log, caixa.base.id);
    }
    std::vector<Row> linhas() { return db().query(QStringLiteral("SELECT * FROM log_autenticacao")); }
    // Empties both fields first, because text from the previous try may still be there. Return in
    // the password field sends the try.
    void digitar(const QString& login, const QString& senha)
    {
        auto* d = dialogo();
        d->loginEdit()->clear();
        d->senhaEdit()->clear();
        QTest::keyClicks(d->loginEdit(), login);
        QTest::keyClick(d->loginEdit(), Qt::Key_Return);
        QTest::keyClicks(d->senhaEdit(), senha);
        QTest::keyClick(d->senhaEdit(), Qt::Key_Return);
        settle();
    }
    void fecharErro()
    {
        // ASSERT ends only this helper, not the test that called it. Once the wait has succeeded,
        // dismiss() closes the error and not the permission dialog beneath.
        ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 3000));
        ModalRoute::top()->dismiss();
        settle();
    }
    void SetUp() override
    {
        LoginTest::SetUp();
        window.resize(900, 600);
        window.show();
    }
    std::shared_ptr<LogFalho> log = std::make_shared<LogFalho>();
    QWidget window;
};

TEST_F(DialogoTest, WrongTriesThenAGrantLeaveOneGrantedRow)
{
    auto c = controller();
    auto resultado = startTask(abrirDialogo(c));
    settle();
    ASSERT_TRUE(dialogo());
    EXPECT_EQ(dialogo()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Sem permissão"));
    // Opening the dialog writes a denied row before anyone has typed.
    ASSERT_EQ(linhas().size(), 1u);
    EXPECT_EQ(linhas()[0].integer(u"autorizada"), 0);
    EXPECT_EQ(linhas()[0].text(u"detalhes"), QStringLiteral("Permissão não concedida."));
    EXPECT_EQ(dialogo()->focusWidget(), dialogo()->loginEdit());

    digitar(QStringLiteral("admin"), QStringLiteral("errada"));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 3000));
    EXPECT_NE(ModalRoute::top()->findChildren<QLabel*>().size(), 0);
    window.grab().save(QStringLiteral("/tmp/dialogo_erro.png"));
    fecharErro();
    digitar(QStringLiteral("caixa"), QStringLiteral("c1"));
    fecharErro();
    digitar(QStringLiteral("admin "), QStringLiteral("a1"));  // a trailing blank is another login
    fecharErro();
    ASSERT_TRUE(dialogo());
    digitar(QStringLiteral("admin"), QStringLiteral("a1"));
    ASSERT_TRUE(waitUntil([&] { return resultado->done; }, 3000));
    EXPECT_EQ(resultado->value, std::optional<bool>(true));
    const auto rows = linhas();
    // Three refused tries and one grant still leave a single row: the one written on opening, now
    // updated with the authoriser and the granted text.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].integer(u"autorizada"), 1);
    EXPECT_EQ(rows[0].text(u"id_operador_autorizador"), *admin.base.id);
    EXPECT_EQ(rows[0].text(u"id_operador_logado"), *caixa.base.id);
    EXPECT_EQ(rows[0].text(u"detalhes"), QStringLiteral("Permissão concedida para abrir a gaveta de dinheiro"));
}

TEST_F(DialogoTest, FiveWrongTriesCloseUnauthorisedAndCancelGivesFalse)
{
    {
        auto resultado = startTask(abrirDialogo(controller(), QStringLiteral("Autenticação necessária")));
        settle();
        EXPECT_EQ(dialogo()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Autenticação necessária"));
        // The first four wrong tries show an error and leave the dialog open; the fifth ends it
        // with false.
        for (int i = 0; i < 4; ++i) {
            digitar(QStringLiteral("admin"), QStringLiteral("x"));
            fecharErro();
        }
        digitar(QStringLiteral("admin"), QStringLiteral("x"));
        ASSERT_TRUE(waitUntil([&] { return resultado->done; }, 3000));
        EXPECT_EQ(resultado->value, std::optional<bool>(false));
    }
    {
        auto resultado = startTask(abrirDialogo(controller()));
        settle();
        dialogo()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return resultado->done; }, 3000));
        EXPECT_EQ(resultado->value, std::optional<bool>(false));
    }
    const auto rows = linhas();
    // One row per opening, not per try: five wrong tries and a dismissal give two rows.
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows) EXPECT_EQ(r.integer(u"autorizada"), 0);
}

TEST_F(DialogoTest, AFailedGrantWriteGrantsNothing)
{
    log->falhar = true;  // the opening's row cannot be written either
    auto c = controller();
    auto resultado = startTask(abrirDialogo(c));
    settle();
    digitar(QStringLiteral("admin"), QStringLiteral("a1"));
    // The login and password are right, but the failed write is reported as an error and the
    // dialog stays open without a result.
    fecharErro();
    EXPECT_FALSE(resultado->done);
    log->falhar = false;
    digitar(QStringLiteral("admin"), QStringLiteral("a1"));
    ASSERT_TRUE(waitUntil([&] { return resultado->done; }, 3000));
    EXPECT_EQ(resultado->value, std::optional<bool>(true));
    // The opening could not write its row, so this grant adds the first one instead of updating.
    ASSERT_EQ(linhas().size(), 1u);
    EXPECT_EQ(linhas()[0].integer(u"autorizada"), 1);
}

}  // namespace
