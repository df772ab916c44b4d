/*
 * Drives the start-up error screen through a running application and checks what it offers and
 * does for different failures. The fixture sets up two loopback servers, points the application at
 * them through environment variables, starts it and waits for the presentation route; a test then
 * navigates to the error route with an exception and clicks buttons by object name. Results are
 * read back from the router, the modal routes, the requests the servers recorded and the database
 * files. Code that runs asynchronously is awaited by polling, so assertions follow a wait. The
 * last two tests cover the e-mail code dialog without the screen.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QApplication>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_controller.h"
#include "app_module.h"
#include "app_widget.h"
#include "root_view.h"
#include "shared/classes/toast_host.h"
#include "component_test.h"
#include "db_test.h"
#include "fake_http_server.h"
#include "modules/backup/backup_page.h"
#include "shared/sqflite/sqlite_database.h"
#include "modules/operador/components/confirmar_email_dialog.h"
#include "modules/primeiros_passos/submodules/apresentacao_aplicativo/apresentacao_aplicativo_page.h"
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_page.h"
#include "shared/analytics/coleta_configuracao.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"
#include "shared/utils/instalacao_settings.h"

using namespace test_support;

namespace {

// The route is entered with two arguments, the exception and a stack trace, which navegarParaErro
// passes as a map.
const QString kErroRota = QStringLiteral("/erro_inicializacao_app/");
// Compared as a whole, both with the error of a direct send and with the dialog text. The 60 is
// part of the expected text even when ten minutes have already passed, so the message does not
// count down.
const QString kLimite = QStringLiteral("Você ultrapassou o limite permitido de reenvio de e-mails. Aguarde 60 minuto(s).");

// A null route or a dialog without that label gives an empty string. This lets waitUntil poll
// ModalRoute::top() through it before a dialog is open, without a separate null check.
QString textOfDialog(ModalRoute* d)
{
    auto* l = d ? d->findChild<QLabel*>(QStringLiteral("dialogContent")) : nullptr;
    return l ? l->text() : QString();
}

QString titleOf(ModalRoute* d)
{
    auto* l = d ? d->findChild<QLabel*>(QStringLiteral("dialogTitle")) : nullptr;
    return l ? l->text() : QString();
}

// Clicks the first visible button whose text matches exactly, case included. False means nothing
// was clicked, so callers assert on the result; otherwise a missing button would show up later as
// a wait that runs out.
bool clickText(QWidget* root, const QString& text)
{
    if (!root) return false;
    for (auto* b : root->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) {
            b->click();
            return true;
        }
    return false;
}

// The real root view over a database of the test, with the account service and the analytics
// service played by loopback fakes.
class ErroScreenTest : public DbTest {
protected:
    // Order matters here: the environment variables, the scripted answers and the certificate
    // setting are in place before view.start, so the application meets the fakes from its first
    // request. A failed ASSERT leaves SetUp early; the test body is then skipped, but TearDown
    // still runs.
    void SetUp() override
    {
        DbTest::SetUp();
        Logger::loadLogsPath();
        // An empty handler replaces the error beep, so the error dialogs opened by the tests make
        // no sound. TearDown passes null to take it out again.
        UiSound::setBeepErrorHandler([] {});
        qputenv("QUELVO_API_URL", QByteArray::fromStdString(conta.baseUrl() + "/public/api/"));
        qputenv("COLETA_DADOS_API_URL", QByteArray::fromStdString(coleta.baseUrl() + "/api/"));
        conta.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"tk"})"));
        // The code 4321 in this answer is the one the tests expect from enviarEmail and type into
        // the dialog.
        conta.answer("POST", "/public/api/v1/email/confirmar_email", ScriptedAnswer(200, R"({"data":{"code":"4321"}})"));
        // A default instead of a scripted path: whatever the collector is asked, it answers 200,
        // unless a test changes the default to try a failure.
        coleta.setDefault(ScriptedAnswer(200, "{}"));
        db();
        // The collector fake speaks TLS with a certificate from the tests' own authority. Its PEM
        // is written to a file and registered as an extra trusted certificate; without that the
        // handshake would be refused and no report would arrive.
        const QString ca = QDir::current().filePath(QStringLiteral("coleta_ca.pem"));
        QFile caFile(ca);
        ASSERT_TRUE(caFile.open(QIODevice::WriteOnly));
        caFile.write(QByteArray::fromStdString(sharedCa().certPem()));
        // Closing flushes the buffered PEM to disk before the path is handed to the settings.
        caFile.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), ca);
        view.start(std::make_shared<AppModule>(), QSize(1100, 720));
        // Start-up is asynchronous. Reaching the presentation route is the sign that it has
        // finished, and the tests navigate from there.
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/apresentacao_aplicativo/"); }));
    }
    void TearDown() override
    {
        // The view stops first, while the environment variables and the database of the test still
        // exist; the base class cleans up last. Unsetting the variables keeps these server
        // addresses out of tests that run later in the same process.
        view.stop();
        ColetaConfiguracao::encerrar();
        qunsetenv("QUELVO_API_URL");
        qunsetenv("COLETA_DADOS_API_URL");
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }

    // Valid from view.start on, since that is what sets the widget pointer.
    Router& router() { return widget->router(); }

    // The company as the error screen reads it straight from the file.
    void empresa(const QString& cpfCnpj, const QString& email)
    {
        db().executeScript(QStringLiteral("CREATE TABLE IF NOT EXISTS dados_empresa (id_dados_empresa TEXT PRIMARY KEY, "
                                          "data_hora_deletado TEXT, cpf_cnpj TEXT, email TEXT);"));
        db().execute(QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, cpf_cnpj, email) VALUES ('e1', ?, ?)"),
                     {cpfCnpj, email});
    }
    // Adds n rows to whatever is queued already; it does not set the total. To go from 1 row to 5
    // a caller passes 4. With n = 0 it just makes sure the table exists.
    void fila(int n)
    {
        db().executeScript(QStringLiteral("CREATE TABLE IF NOT EXISTS sincronizacao (id INTEGER PRIMARY KEY);"));
        for (int i = 0; i < n; ++i) db().execute(QStringLiteral("INSERT INTO sincronizacao DEFAULT VALUES"));
    }

    // Opens the screen as the start-up does: from a route outside its module, so with a new
    // controller.
    void navegarParaErro(std::exception_ptr erro, const QString& stackTrace = QStringLiteral("#0 main"))
    {
        router().navigate(QStringLiteral("/apresentacao_aplicativo/"));
        router().navigate(kErroRota, {{QStringLiteral("erro"), QVariant::fromValue(erro)},
                                      {QStringLiteral("stackTrace"), stackTrace}});
    }
    // Opens the screen and waits until its reads are in. Gives null if another page is current,
    // for example when the navigation was refused.
    ErroInicializacaoAppPage* abrir(std::exception_ptr erro, const QString& stackTrace = QStringLiteral("#0 main"))
    {
        navegarParaErro(erro, stackTrace);
        auto* page = qobject_cast<ErroInicializacaoAppPage*>(router().currentPage());
        if (!page) return nullptr;
        // The restart hook belongs to the controller of this page, so it has to be replaced after
        // each opening. The counter stands in for a real restart, which would end the test
        // process.
        page->controller().reiniciarAplicativo = [this] { ++restarts; };
        waitUntil([page] { return !page->controller().loading.value(); });
        settle();
        return page;
    }
    // A failure that is not a corrupted database, built without throwing. The text becomes the
    // headline of the screen.
    static std::exception_ptr outroErro(const QString& text = QStringLiteral("Configurações do aplicativo não encontradas."))
    {
        return std::make_exception_ptr(AppException(text));
    }
    // Counts the confirmation e-mails requested since the test began: each comparison adds 0 or 1.
    // The query string is held apart from the path, so requests with different subjects are
    // counted alike.
    int emails() const
    {
        int n = 0;
        for (const auto& r : conta.requests()) n += r.path == "/public/api/v1/email/confirmar_email";
        return n;
    }
    // The wait result is dropped on purpose: if time runs out, the cast gives null and the
    // caller's assertion reports it. The cast also tells this dialog from another modal, such as a
    // loading one, that may be on top for a moment.
    ConfirmarEmailDialog* codeDialog()
    {
        waitUntil([] { return qobject_cast<ConfirmarEmailDialog*>(ModalRoute::top()) != nullptr; });
        return qobject_cast<ConfirmarEmailDialog*>(ModalRoute::top());
    }
    // Does nothing unless the environment variable names a directory, so ordinary runs leave no
    // images behind.
    void shot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Lists the databases that a reset has put aside. The QDir::Files filter leaves out
    // directories, which matters because one test creates a directory with a name of this pattern.
    QStringList deletados() const
    {
        return QDir(SQFLiteHelper::databasesDir()).entryList({QStringLiteral("quelvo_db_deletado_*.db")}, QDir::Files);
    }

    // The servers are declared before the view, so they are built before it and destroyed after
    // it; the application cannot outlive the addresses it calls.
    FakeHttpServer conta;
    FakeHttpServer coleta{TlsOptions{}};
    RootView view;
    // These three are aliases into view and must stay declared below it, because members are
    // initialised in declaration order. The last is a reference to the pointer itself, so it
    // follows the value that view.start assigns; a plain copy would keep the value from before the
    // start.
    Injector& injector = view.injector;
    QMainWindow& window = view.window;
    AppWidget*& widget = view.widget;
    int restarts = 0;
};

}  // namespace

// A corrupted database offers the repair and hides backup and restore, while another failure does
// the reverse. The reset is present in both cases.
TEST_F(ErroScreenTest, TheWaysOutFollowTheKindOfFailure)
{
    struct Case {
        const char* name;
        std::exception_ptr erro;
        QString headline;
        bool corrompido;
    };
    const Case cases[] = {
        {"corrompido", std::make_exception_ptr(ErroDbCorrompidoException(QStringLiteral("database disk image is malformed"))),
         QStringLiteral("Banco de dados corrompido."), true},
        {"outro", outroErro(), QStringLiteral("Configurações do aplicativo não encontradas."), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened without abrir, which would wait for the load to end and miss the overlay checked
        // just below.
        navegarParaErro(c.erro);
        auto* page = qobject_cast<ErroInicializacaoAppPage*>(router().currentPage());
        ASSERT_NE(page, nullptr);
        // Only the loading overlay until the reads are in.
        auto* overlay = page->findChild<LoadWidget*>();
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->isShown());
        ASSERT_TRUE(waitUntil([&] { return !page->controller().loading.value(); }));
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("erroDisplay"))->text(), c.headline);
        EXPECT_EQ(page->findChild<ButtonWidget*>(QStringLiteral("Restaurar Banco de dados")) != nullptr, c.corrompido);
        EXPECT_EQ(page->findChild<ButtonWidget*>(QStringLiteral("Fazer Backup")) != nullptr, !c.corrompido);
        // Null is the expected result for the corrupted case, so the style is checked only when
        // the button exists.
        auto* restaurar = page->findChild<ButtonWidget*>(QStringLiteral("Restaurar Backup"));
        EXPECT_EQ(restaurar != nullptr, !c.corrompido);
        if (restaurar) {
            EXPECT_EQ(restaurar->buttonStyle(), ButtonDefaultStyle::secondary);
        }
        auto* redefinir = page->findChild<QPushButton*>(QStringLiteral("Redefinir Dados"));
        ASSERT_NE(redefinir, nullptr);
        EXPECT_FALSE(redefinir->icon().isNull());
    }

    // "Fazer Backup" opens the backup page below the error screen's own module.
    navegarParaErro(outroErro());
    auto* page = qobject_cast<ErroInicializacaoAppPage*>(router().currentPage());
    ASSERT_TRUE(waitUntil([&] { return !page->controller().loading.value(); }));
    page->findChild<ButtonWidget*>(QStringLiteral("Fazer Backup"))->click();
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/erro_inicializacao_app/backup"); }));
    EXPECT_NE(qobject_cast<BackupPage*>(router().currentPage()), nullptr);
    // Going back must show the same page object, not a new one: a new page would have a new
    // controller and lose state such as a confirmed e-mail.
    router().pop();
    EXPECT_EQ(router().currentPage(), page);

    // By keyboard alone: Tab reaches the button and Enter presses it.
    auto* backup = page->findChild<ButtonWidget*>(QStringLiteral("Fazer Backup"));
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // window is activated before the keyboard walk starts.
    window.activateWindow();
    page->setFocus();
    // The limit of 12 Tab presses stops the loop if the button cannot be reached; the assertion
    // after it then fails instead of the test hanging. A key goes to the page itself while nothing
    // has the focus.
    for (int i = 0; i < 12 && QApplication::focusWidget() != backup; ++i) QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), backup);
    QTest::keyClick(backup, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/erro_inicializacao_app/backup"); }));
    router().pop();
}

// Covers the collapsed text, its link in both directions, and a text too short to need one.
TEST_F(ErroScreenTest, ALongErrorIsCutToThreeLinesAndOpensWhole)
{
    QString sql = QStringLiteral("SELECT * FROM app_config");
    // arg() replaces both %1 marks in one call, so i = 1 gives "LEFT JOIN tabela_1 ON
    // tabela_1.id_app_config". Thirty joins make a statement far longer than three lines.
    for (int i = 1; i <= 30; ++i) sql += QStringLiteral(" LEFT JOIN tabela_%1 ON tabela_%1.id_app_config = app_config.id_app_config").arg(i);
    const SqliteException erro(1, QStringLiteral("no such table: tabela_1"), sql);
    const QString longo = erro.toString();
    auto* page = abrir(std::make_exception_ptr(erro));
    ASSERT_NE(page, nullptr);
    auto* texto = page->findChild<TextoVerMais*>();
    ASSERT_NE(texto, nullptr);
    EXPECT_TRUE(texto->cortado());
    // The visible text carries its own line breaks, so three lines mean two newline characters.
    EXPECT_EQ(texto->textoVisivel().count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(texto->textoVisivel().endsWith(QStringLiteral("…")));
    EXPECT_EQ(texto->link()->text(), QStringLiteral("Ver mais"));
    EXPECT_TRUE(texto->link()->isVisible());
    shot(QStringLiteral("erro_inicializacao_ver_mais"));

    texto->link()->click();
    settle();
    // For a database error the headline is a general sentence, and the technical text, with the
    // statement, is left to the expandable part.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("erroDisplay"))->text(), QStringLiteral("Erro no banco de dados"));
    EXPECT_EQ(texto->textoVisivel(), longo);
    EXPECT_EQ(texto->link()->text(), QStringLiteral("Ver menos"));
    shot(QStringLiteral("erro_inicializacao_ver_menos"));
    texto->link()->click();
    settle();
    EXPECT_EQ(texto->textoVisivel().count(QLatin1Char('\n')), 2);

    // A short text has nothing to open.
    page = abrir(outroErro(QStringLiteral("Falha curta.")));
    texto = page->findChild<TextoVerMais*>();
    EXPECT_FALSE(texto->cortado());
    EXPECT_FALSE(texto->link()->isVisible());
    EXPECT_EQ(texto->textoVisivel(), QStringLiteral("Falha curta."));
}

// Checks the singular and plural wording of the warning, then the two questions of the reset. No
// company is stored, so no e-mail code comes between the dialogs.
TEST_F(ErroScreenTest, PendingChangesAreNamedInTheWarningAndCancelStops)
{
    struct Case {
        int n;
        QString first;
    };
    const Case cases[] = {{1, QStringLiteral("Existe 1 sincronização pendente.\n")}, {5, QStringLiteral("Existem 5 sincronizações pendentes.\n")}};
    int ja = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // fila adds rows, so the difference is passed: 1 - 0 = 1 in the first round and 5 - 1 = 4
        // in the second, which leaves 5 in the table.
        fila(c.n - ja);
        ja = c.n;
        auto* page = abrir(outroErro());
        // The queue is counted when the screen loads. Rows added later would not show, which is
        // why the screen is opened again in each round.
        ASSERT_EQ(page->controller().qtdDadosSincronizacao, c.n);
        page->findChild<ButtonWidget*>(QStringLiteral("Restaurar Backup"))->click();
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
        EXPECT_EQ(titleOf(ModalRoute::top()), QStringLiteral("Atenção"));
        EXPECT_EQ(textOfDialog(ModalRoute::top()),
                  c.first + QStringLiteral("Ao continuar, você perderá os dados salvos neste dispositivo. Deseja continuar?"));
        if (c.n == 5) shot(QStringLiteral("erro_inicializacao_atencao"));
        ASSERT_TRUE(clickText(ModalRoute::top(), QStringLiteral("CANCELAR")));
        settle();
        EXPECT_EQ(ModalRoute::top(), nullptr);
        EXPECT_EQ(router().currentPage(), page);
    }

    // The reset asks twice; a refusal of the second question stops it too.
    auto* page = qobject_cast<ErroInicializacaoAppPage*>(router().currentPage());
    page->findChild<QPushButton*>(QStringLiteral("Redefinir Dados"))->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    ASSERT_TRUE(clickText(ModalRoute::top(), QStringLiteral("CONTINUAR")));
    ASSERT_TRUE(waitUntil([] { return titleOf(ModalRoute::top()) == QStringLiteral("Deseja redefinir o sistema?"); }));
    EXPECT_EQ(textOfDialog(ModalRoute::top()), QStringLiteral("Ao selecionar esta opção, os dados locais serão excluídos e você "
                                                              "será enviado para a tela inicial do sistema."));
    // Dismissing without choosing a button counts as a refusal, so the database must not have been
    // renamed.
    ModalRoute::top()->dismiss();
    settle();
    EXPECT_EQ(router().currentPage(), page);
    EXPECT_TRUE(deletados().isEmpty());
}

// The company has a document number but no e-mail, and that is enough to drop the code step for
// both restore and reset.
TEST_F(ErroScreenTest, WithoutCompanyContactsTheActionsAskNoCodeAndTheResetStartsAgainEmpty)
{
    empresa(QStringLiteral("11222333000181"), QString());  // no e-mail
    auto* page = abrir(outroErro());
    EXPECT_FALSE(page->controller().exigeConfirmacaoEmail());
    page->findChild<ButtonWidget*>(QStringLiteral("Restaurar Backup"))->click();
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/restaurar_backup/"); }));
    router().pop();
    settle();

    // No queue, no contacts: the reset asks nothing, puts the file aside and starts again.
    page->findChild<QPushButton*>(QStringLiteral("Redefinir Dados"))->click();
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/apresentacao_aplicativo/"); }));
    // The stack holds a single route after the reset, so there is no way back to the error screen
    // of the old database.
    EXPECT_EQ(router().stackPaths(), QStringList{QStringLiteral("/apresentacao_aplicativo/")});
    EXPECT_EQ(emails(), 0);
    // One file was put aside. Its name carries date, time and milliseconds, with hyphens in place
    // of the colons, which Windows does not allow in file names.
    ASSERT_EQ(deletados().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^quelvo_db_deletado_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.\\d{3}\\.db$"))
                    .match(deletados().front())
                    .hasMatch());
    // The new database is empty: no company, the settings row of a fresh file.
    Database novo(SQFLiteHelper::getPath());
    // The company was inserted into the file that was renamed. A count of 0 therefore shows that a
    // different file is open, and that it already has this table.
    EXPECT_EQ(novo.scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa")).toInt(), 0);
    EXPECT_EQ(novo.scalar(QStringLiteral("SELECT COUNT(*) FROM app_config")).toInt(), 1);
    EXPECT_FALSE(widget->controller().isLoading.value());
    waitUntil([] { return ModalRoute::openRoutes().isEmpty(); });
    EXPECT_TRUE(ModalRoute::openRoutes().isEmpty());
}

// The confirmation belongs to the controller of the screen: closing the dialog leaves it unset,
// the right code sets it, and later actions on the same page reuse it.
TEST_F(ErroScreenTest, ACodeIsAskedOnceForTheRestoreAndTheResetOfTheSameScreen)
{
    empresa(QStringLiteral("11222333000181"), QStringLiteral("financeiro@padaria.com.br"));
    auto* page = abrir(outroErro());
    ASSERT_TRUE(page->controller().exigeConfirmacaoEmail());

    // The dialog is closed without a code: the restore stops.
    page->findChild<ButtonWidget*>(QStringLiteral("Restaurar Backup"))->click();
    ConfirmarEmailDialog* dialog = codeDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(emails(), 1);
    // The subject travels in the query and names the action the code is for.
    EXPECT_EQ(conta.requests().back().query.find("assunto")->second, "Restauração de Backup");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("textoConfirmarEmail"))->text(),
              QStringLiteral("Digite o código de verificação que enviamos para o e-mail fi******@padaria.com.br"));
    shot(QStringLiteral("erro_inicializacao_codigo"));
    dialog->dismiss();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::openRoutes().isEmpty(); }));
    EXPECT_EQ(router().currentPage(), page);
    EXPECT_FALSE(page->controller().emailConfirmado);

    // Again: the code already sent is asked for, without a new e-mail; the right one opens the restore.
    page->findChild<ButtonWidget*>(QStringLiteral("Restaurar Backup"))->click();
    dialog = codeDialog();
    ASSERT_NE(dialog, nullptr);
    // Still one e-mail: the controller kept the code from the first attempt. Sending again here
    // would use up one of the limited sends without need.
    EXPECT_EQ(emails(), 1);
    QTest::keyClicks(dialog->campoCodigo()->edit(), QStringLiteral("4321"));
    dialog->confirmar();
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/restaurar_backup/"); }));
    EXPECT_TRUE(page->controller().emailConfirmado);
    router().pop();
    settle();

    // The reset on the same screen needs no code and sends no e-mail.
    page->findChild<QPushButton*>(QStringLiteral("Redefinir Dados"))->click();
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/apresentacao_aplicativo/"); }));
    EXPECT_EQ(emails(), 1);
    EXPECT_EQ(deletados().size(), 1);
}

// Three sends are allowed, then a wait counted from the third one. The controller's clock is
// replaced, so an hour passes without waiting.
TEST_F(ErroScreenTest, AFourthEmailWithinTheHourIsRefusedAndTheCountStartsAgainAfterIt)
{
    empresa(QStringLiteral("11222333000181"), QStringLiteral("loja@exemplo.com.br"));
    auto* page = abrir(outroErro());
    ErroInicializacaoAppController& c = page->controller();
    QDateTime now(QDate(2026, 12, 15), QTime(9, 0));
    // The clock captures now by reference, so assigning to now moves the controller's time. now
    // must therefore live as long as the clock is in use.
    c.relogio = [&] { return now; };
    // Runs one send to its end and returns the finished task, which holds either the code or the
    // error, so refused and accepted sends can be checked the same way.
    auto enviar = [&] {
        auto out = startTask(c.enviarEmail(QStringLiteral("Redefinição de Dados")));
        waitUntil([&] { return out->done; }, 5000);
        return out;
    };
    for (int i = 1; i <= 3; ++i) {
        auto out = enviar();
        ASSERT_FALSE(out->error);
        EXPECT_EQ(out->value, QStringLiteral("4321"));
        EXPECT_EQ(c.qtdReenvioEmailRestaurarBackup, i);
        // The sends happen at 9:00, 9:01 and 9:02. The last pass moves the clock on to 9:03, which
        // is why the time of the third send is taken as now minus 60 seconds.
        now = now.addSecs(60);
    }
    const QDateTime terceiro = now.addSecs(-60);
    struct Case {
        qint64 depoisDoTerceiro;  // seconds
        bool recusado;
    };
    // Counted from 9:02: 9:12 and 10:01 are refused, 10:01:30 is accepted. 10:01 is more than an
    // hour after the first send, so the wait runs from the third. The refused tries do not extend
    // it, and half a minute short of the hour already counts as the full hour.
    for (const Case& t : {Case{10 * 60, true}, Case{59 * 60, true}, Case{59 * 60 + 30, false}}) {
        SCOPED_TRACE(t.depoisDoTerceiro);
        now = terceiro.addSecs(t.depoisDoTerceiro);
        const int antes = emails();
        auto out = enviar();
        if (t.recusado) {
            ASSERT_TRUE(out->error);
            EXPECT_EQ(ErrorDialog::textOf(out->error), kLimite);
            // The limit is checked before the request, so a refusal does not reach the server.
            EXPECT_EQ(emails(), antes);
        } else {
            EXPECT_FALSE(out->error);
            EXPECT_EQ(emails(), antes + 1);
            // The accepted send counts as the first of a new series, not as the fourth.
            EXPECT_EQ(c.qtdReenvioEmailRestaurarBackup, 1);
        }
    }
    // The count is stored: a new screen reads it back.
    EXPECT_EQ(ErroInicializacaoAppRepositoryLocal().getInfoReenvioEmailRestauracaoBackup().qtdReenvioEmailRestaurarBackup, 1);

    // Through the screen the refusal is shown in the error dialog and nothing changes.
    c.qtdReenvioEmailRestaurarBackup = 3;
    // A code held from an earlier send would be asked for again without an e-mail, and the limit
    // would not come into play. Clearing it forces a new send. The clock still stands at the
    // moment of the last send, so a count of 3 is refused.
    c.codigo.reset();
    page->findChild<ButtonWidget*>(QStringLiteral("Restaurar Backup"))->click();
    ASSERT_TRUE(waitUntil([] { return textOfDialog(ModalRoute::top()) == kLimite; }));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::openRoutes().isEmpty(); }));
    EXPECT_EQ(router().currentPage(), page);
}

TEST_F(ErroScreenTest, AFailedRepairIsShownAndTheApplicationStillRestarts)
{
    auto* page = abrir(std::make_exception_ptr(ErroDbCorrompidoException(QStringLiteral("malformed"))));
    // The connection is closed before the file is removed, since Windows refuses to delete an open
    // file. With the file gone the repair has nothing to work on and must fail.
    SQFLiteHelper::closeDb();
    ASSERT_TRUE(QFile::remove(SQFLiteHelper::getPath()));
    page->findChild<ButtonWidget*>(QStringLiteral("Restaurar Banco de dados"))->click();
    ASSERT_TRUE(waitUntil([] { return titleOf(ModalRoute::top()) == QStringLiteral("Ops!"); }, 5000));
    EXPECT_EQ(textOfDialog(ModalRoute::top()), QStringLiteral("Erro ao restaurar o banco de dados: Banco de dados não encontrado."));
    settle();
    // settle gives a premature restart the chance to happen, so the zero has meaning. Restarting
    // at once would take the message away before it could be read.
    EXPECT_EQ(restarts, 0);  // not before the dialog is closed
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    ASSERT_TRUE(waitUntil([&] { return restarts == 1; }));
}

// First a rename that fails, which must leave the database and the screen as they were, then a
// reset with no database file present.
TEST_F(ErroScreenTest, TheResetKeepsTheDatabaseWhenTheFileCannotBeMovedAndRunsWithoutAFile)
{
    AppController& app = widget->controller();
    const QDateTime fixo(QDate(2026, 12, 2), QTime(14, 5, 9, 123));
    // A clock that stands still makes the new file name predictable: 14:05:09.123 on that day ends
    // in "2026-12-02T14-05-09.123.db". The lambda copies the value, so it does not depend on this
    // local.
    app.agora = [fixo] { return fixo; };
    // Something else already sits at the new name, so the rename fails like a held file.
    const QString alvo = QDir(SQFLiteHelper::databasesDir()).filePath(QStringLiteral("quelvo_db_deletado_2026-12-02T14-05-09.123.db"));
    // The obstacle is a directory with a child, so a file cannot be renamed onto it. It is removed
    // before the second half, which would otherwise meet the same name again.
    ASSERT_TRUE(QDir().mkpath(alvo + QStringLiteral("/ocupado")));
    // Checkpointed first: the size then tells the whole file.
    SQFLiteHelper::closeDb();
    const qint64 tamanho = QFileInfo(SQFLiteHelper::getPath()).size();

    auto* page = abrir(outroErro());
    page->findChild<QPushButton*>(QStringLiteral("Redefinir Dados"))->click();
    ASSERT_TRUE(waitUntil([] { return titleOf(ModalRoute::top()) == QStringLiteral("Ops!"); }, 5000));
    EXPECT_EQ(textOfDialog(ModalRoute::top()), QStringLiteral("Houve um erro ao acessar o banco de dados, feche outras aplicações "
                                                              "em execução e tente novamente."));
    // The loading state must be cleared on failure too, or the overlay would block another try.
    EXPECT_FALSE(app.isLoading.value());
    EXPECT_EQ(QFileInfo(SQFLiteHelper::getPath()).size(), tamanho);
    EXPECT_EQ(router().currentPage(), page);
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // No file at all: nothing to rename, the rest of the reset runs.
    QDir(alvo).removeRecursively();
    SQFLiteHelper::closeDb();
    ASSERT_TRUE(QFile::remove(SQFLiteHelper::getPath()));
    // Called on the controller directly, without the screen's questions, so what is tested is the
    // reset alone.
    auto out = startTask(app.renomearBancoLocal());
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_FALSE(out->error);
    EXPECT_TRUE(deletados().isEmpty());
    // Nothing was put aside, yet a file exists at the usual path again: the reset goes on to
    // create a new database.
    EXPECT_TRUE(QFileInfo::exists(SQFLiteHelper::getPath()));
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/apresentacao_aplicativo/"); }));
    EXPECT_FALSE(app.isLoading.value());
}

// Opening the screen sends one report with the error, the stack trace, the company data and the
// queue length. A collector that refuses or cannot be reached must not disturb the screen.
TEST_F(ErroScreenTest, TheFailureIsReportedOnOpeningAndAFailingCollectorChangesNothing)
{
    empresa(QStringLiteral("11222333000181"), QStringLiteral("loja@exemplo.com.br"));
    fila(2);
    InstalacaoSettings::setValue(QStringLiteral("coletaDadosApiKey"), QStringLiteral("c0ffee"));
    auto* page = abrir(outroErro(QStringLiteral("Tabela app_config vazia")), QStringLiteral("#0 load\n#1 runInitTasks"));
    // Reports leave in the background, so the recorded requests are read after the pending sends
    // have finished.
    ASSERT_TRUE(ColetaErros::aguardarEnvios());
    const auto requests = coleta.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/Main/Erro");
    // The key stored in the settings above is sent as a header, not in the body.
    EXPECT_EQ(requests[0].header("Chave"), "c0ffee");
    const auto body = nlohmann::ordered_json::parse(requests[0].body);
    EXPECT_EQ(body["evento"], "Erro Inicialização App");
    EXPECT_EQ(body["produto"], "Quelvo Vendas");
    EXPECT_EQ(body["idCliente"], "0");
    EXPECT_EQ(body["erro"], "Tabela app_config vazia");
    EXPECT_EQ(body["notificar"], false);
    EXPECT_EQ(body["stackTrace"], "#0 load\n#1 runInitTasks");
    EXPECT_EQ(body["detalhe"]["nome"], "Tarmelo");
    EXPECT_EQ(body["detalhe"]["cpfCnpj"], "11222333000181");
    EXPECT_EQ(body["detalhe"]["email"], "loja@exemplo.com.br");
    EXPECT_EQ(body["detalhe"]["sincronizacao"], 2);
    EXPECT_TRUE(body.contains("serialDispositivo"));
    // ordered_json keeps the keys in the order they were received, so begin() is the first key of
    // the body. The plain json type sorts keys, and "detalhe" would come before this one.
    EXPECT_EQ(body.begin().key(), "versaoProduto");

    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool messageLogged;
    };
    // The order of the cases counts: the first still uses the fake, while the second points the
    // variable elsewhere, where it stays until TearDown. A refusal with status 500 writes no
    // message file; a connection that fails writes one.
    const Case cases[] = {
        {"recusa", [&] { coleta.setDefault(ScriptedAnswer(500, "falhou")); }, false},
        {"fora do ar", [] { qputenv("COLETA_DADOS_API_URL", "https://127.0.0.1:9/"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in each round, so a message file found later was written by this case.
        QDir(Logger::logsPath()).removeRecursively();
        c.prepare();
        page = abrir(outroErro());
        const auto mensagens = [] {
            return QDir(Logger::logsPath()).entryList({QStringLiteral("*-message.txt")}, QDir::Files);
        };
        // An unreachable service keeps the event for later and says so once.
        if (c.messageLogged)
            ASSERT_TRUE(waitUntil([&] { return !mensagens().isEmpty(); }));
        else
            ASSERT_TRUE(ColetaErros::aguardarEnvios());
        settle();
        // Neither failure may open a dialog over the error screen, and its buttons are still
        // built.
        EXPECT_TRUE(ModalRoute::openRoutes().isEmpty());
        EXPECT_NE(page->findChild<ButtonWidget*>(QStringLiteral("Fazer Backup")), nullptr);
        const QStringList messages = QDir(Logger::logsPath()).entryList({QStringLiteral("*-message.txt")}, QDir::Files);
        EXPECT_EQ(!messages.isEmpty(), c.messageLogged);
    }
}

namespace {
// Records the notices instead of showing them.
class AvisosGravados : public IToastHost {
public:
    QStringList textos;
    // Keeps the texts in order of arrival, repeats included, so a test can check that a notice was
    // given exactly once. The integer argument is ignored.
    void showToast(const QString& text, int) override { textos << text; }
};
}  // namespace

// Uses the dialog directly, over the running application's widget. Code, resend action and counter
// of tries are passed in, so no server takes part.
TEST_F(ErroScreenTest, FiveWrongTriesSpendTheCodeUntilANewOneIsSent)
{
    auto avisos = std::make_shared<AvisosGravados>();
    int reenvios = 0;
    // The counter is shared between the two dialogs opened below. Kept inside a dialog, it would
    // start from zero on reopening, and closing would be a way to get new tries.
    auto tentativas = std::make_shared<ConfirmarEmailDialog::Tentativas>();
    // A coroutine that answers at once with a new code. It captures reenvios by reference, so that
    // variable has to outlive both dialogs.
    ConfirmarEmailDialog::Reenviar reenviar = [&]() -> QCoro::Task<QString> {
        ++reenvios;
        co_return QStringLiteral("5678");
    };
    auto aberto = startTask(ConfirmarEmailDialog::show(widget, QStringLiteral("1234"), QStringLiteral("ab@x.com"), reenviar, tentativas));
    ConfirmarEmailDialog* d = codeDialog();
    ASSERT_NE(d, nullptr);
    QLineEdit* edit = d->campoCodigo()->edit();
    settle();
    // Asks the window for its focus widget, which also works when the window is not the active
    // one.
    EXPECT_EQ(d->window()->focusWidget(), edit);
    // At most four digits; letters do not get in.
    QTest::keyClicks(edit, QStringLiteral("9a8b765"));
    // From "9a8b765" the letters drop out, leaving 98765, and the limit of four digits cuts the
    // last one.
    EXPECT_EQ(edit->text(), QStringLiteral("9876"));
    edit->clear();
    // Confirming an empty field reports a missing value and costs no try; if it did, the limit
    // message in the loop below would come one round early.
    d->confirmar();
    EXPECT_EQ(d->campoCodigo()->errorText(), QStringLiteral("Campo obrigatório"));

    // With a limit of 5, tries 1 to 4 answer that the code is invalid and the fifth already
    // announces the limit.
    for (int i = 1; i <= ConfirmarEmailDialog::kMaxTentativas; ++i) {
        SCOPED_TRACE(i);
        edit->setText(QStringLiteral("1111"));
        d->confirmar();
        EXPECT_EQ(d->campoCodigo()->errorText(), i < ConfirmarEmailDialog::kMaxTentativas
                                                     ? QStringLiteral("Código inválido.")
                                                     : QStringLiteral("Limite de tentativas atingido. Reenvie o código."));
    }
    // Spent: even the right code is refused, also after closing and opening again.
    edit->setText(QStringLiteral("1234"));
    d->confirmar();
    // A refused code must leave the dialog open, otherwise the resend could not be reached.
    EXPECT_FALSE(d->isClosed());
    d->dismiss();
    ASSERT_TRUE(waitUntil([&] { return aberto->done; }));
    // Closing without a valid code ends the task with false, which callers treat as not confirmed.
    EXPECT_EQ(aberto->value, false);
    // Same code and same counter as before, so the dialog opens already spent. This time the
    // recording host is passed, to catch the notice of the resend.
    aberto = startTask(ConfirmarEmailDialog::show(widget, QStringLiteral("1234"), QStringLiteral("ab@x.com"), reenviar, tentativas, avisos));
    d = codeDialog();
    d->campoCodigo()->edit()->setText(QStringLiteral("1234"));
    d->confirmar();
    EXPECT_EQ(d->campoCodigo()->errorText(), QStringLiteral("Limite de tentativas atingido. Reenvie o código."));

    // A new code brings new tries; only that code is accepted.
    detach(d->reenviarEmail());
    // Both conditions are needed: the count goes up when the resend starts, while the dialog
    // accepts tries again once the new code has come back.
    ASSERT_TRUE(waitUntil([&] { return reenvios == 1 && !d->codigoEsgotado(); }));
    settle();
    EXPECT_EQ(avisos->textos, QStringList{QStringLiteral("E-mail enviado")});
    // The old code is now just a wrong one. It costs one of the new tries, which leaves enough for
    // the right code after it.
    d->campoCodigo()->edit()->setText(QStringLiteral("1234"));
    d->confirmar();
    EXPECT_EQ(d->campoCodigo()->errorText(), QStringLiteral("Código inválido."));
    d->campoCodigo()->edit()->setText(QStringLiteral("5678"));
    QTest::keyClick(d->campoCodigo()->edit(), Qt::Key_Return);  // Enter confirms like the button
    ASSERT_TRUE(waitUntil([&] { return aberto->done; }));
    EXPECT_EQ(aberto->value, true);
}

// The mask keeps the first two characters and the domain, and shows four stars fewer than a plain
// count of characters would suggest.
TEST(ConfirmarEmailMascaraTest, KeepsTwoCharactersAndHidesTheRest)
{
    // The stars number the length of the local part minus four: 10 characters give 6 stars, 9 give
    // 5 and 4 give none, so "abcd" shows as "ab". Parts of one or two characters stay as they are,
    // and an empty address stays empty.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("financeiro@padaria.com.br"), QStringLiteral("fi******@padaria.com.br")},
        {QStringLiteral("abcdefghi@x.com"), QStringLiteral("ab*****@x.com")},
        {QStringLiteral("abcd@x.com"), QStringLiteral("ab@x.com")},
        {QStringLiteral("ab@x.com"), QStringLiteral("ab@x.com")},
        {QStringLiteral("a@x.com"), QStringLiteral("a@x.com")},
        {QString(), QString()},
    };
    // The address is added to the failure message because the loop has no trace of its own to tell
    // the pairs apart.
    for (const auto& [email, esperado] : cases) EXPECT_EQ(ConfirmarEmailDialog::mascararEmail(email), esperado) << email.toStdString();
}
