/*
 * Takes the release notes from the HTTP answer to the screen: fetching and parsing, the history
 * page, the widget of a single note, and the dialog over the root view. The base fixture points an
 * environment variable at a loopback fake server, so a test scripts its answer before it starts
 * the code that fetches. The dialog fixture builds on it and starts the real root view; its tests
 * then change the stored config or the note held by the app controller and call exibir() to run
 * the check again. Screenshots are saved along the way, but nothing compares them.
 */
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "api_test.h"
#include "app_controller.h"
#include "app_module.h"
#include "app_widget.h"
#include "root_view.h"
#include "component_test.h"
#include "db_test.h"
#include "fake_http_server.h"
#include "modules/release_notes/release_note_widget.h"
#include "modules/release_notes/release_notes_controller.h"
#include "modules/release_notes/release_notes_page.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"

using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

// Two versions; the first nests its items three levels deep.
const std::string kHistorico = R"([
  {"versao": "17.1.1", "data": "2 de Dezembro de 2025",
   "melhorias": [{"texto": "• Melhorias no comprovante de conferência.",
                  "itens": [{"texto": "- Adicionado o valor restante a pagar quando houver pagamento parcial."},
                            {"texto": "- Adicionada a observação dos itens do pedido.",
                             "itens": [{"texto": "Também no pedido da cozinha."}]}]}],
   "correcoes": [{"texto": "• Correção na impressão do ticket de atendimento."}]},
  {"versao": "17.0.0", "data": "10 de Novembro de 2025",
   "correcoes": [{"texto": "• Correção no fechamento do caixa."}]}
])";

// Serves both to script the fake and to check the request it received. The configured address is
// only the base URL with a trailing slash; the fetching code appends the rest.
const char* kPath = "/api/Item/historico/1";

// An unset variable and an empty one both read as an empty string, so either falls back to the
// temp directory.
QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

// A working folder with the database, the theme, the beep counted, and the version-history
// service pointed at a loopback fake.
class ReleaseNotesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // The handler captures this fixture, so TearDown has to remove it before the object goes
        // away.
        UiSound::setBeepErrorHandler([this] { ++beeps; });
        apontarPara(server.baseUrl() + "/");
    }
    void TearDown() override
    {
        // Dialogs left open by a test close first, and settle() lets their pending events run
        // while the database and the beep handler are still in place.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        // The variable belongs to the whole process and would otherwise carry over into later
        // tests.
        qunsetenv("HISTORICO_VERSOES_API_URL");
        DbTest::TearDown();
    }
    // The last call wins, so a test can redirect the fetch again after SetUp.
    void apontarPara(const std::string& url) { qputenv("HISTORICO_VERSOES_API_URL", QByteArray::fromStdString(url)); }

    // GoogleTest builds a new fixture object for each test, so queued answers and the beep count
    // start afresh.
    FakeHttpServer server;
    int beeps = 0;
};

// Searches the whole tree below the widget by object name, hidden labels included. No match gives
// an empty list, which is how a missing heading shows up.
QStringList textos(const QWidget* w, const QString& name)
{
    QStringList out;
    for (const QLabel* l : w->findChildren<QLabel*>(name)) out << l->text();
    return out;
}

}  // namespace

TEST_F(ReleaseNotesTest, FetchReadsTheNotesOfA200AnswerAndHidesEveryFailureBehindAnEmptyList)
{
    struct Case {
        const char* name;
        std::optional<ScriptedAnswer> answer;  // none: nothing listens at the address
        // Expected size of the returned list; 0 stands for a failure as well as for a history that
        // really is empty.
        size_t notes;
    };
    // A single bad entry costs the whole list: in "a note without its date" the first entry is
    // complete, yet 0 is expected, not 1. The 201 row carries the same body as the first row, so
    // there the status alone decides.
    const std::vector<Case> cases = {
        {"two notes", ScriptedAnswer(200, kHistorico), 2},
        {"empty list", ScriptedAnswer(200, "[]"), 0},
        {"null body", ScriptedAnswer(200, "null"), 0},
        {"server error", ScriptedAnswer(500, R"({"message": "erro"})"), 0},
        {"not found", ScriptedAnswer(404, ""), 0},
        {"other success status", ScriptedAnswer(201, kHistorico), 0},
        {"an object, not a list", ScriptedAnswer(200, R"({"versao": "1", "data": "x"})"), 0},
        {"a note without its date", ScriptedAnswer(200, R"([{"versao": "1", "data": "x"}, {"versao": "2"}])"), 0},
        {"an item that is no object", ScriptedAnswer(200, R"([{"versao": "1", "data": "x", "melhorias": ["texto"]}])"), 0},
        {"not JSON", ScriptedAnswer(200, "<html>", "text/html"), 0},
        {"unreachable", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer fake;  // one per case: answers for one route queue up
        if (c.answer) {
            apontarPara(fake.baseUrl() + "/");
            fake.answer("GET", kPath, *c.answer);
        } else {
            apontarPara("http://127.0.0.1:" + std::to_string(api_test::closedPort()) + "/");
        }
        // This call blocks until the fetch has ended, so the request count can be read right after
        // it.
        EXPECT_EQ(ReleaseNotesController::buscarHistorico().size(), c.notes);
        // A plain GET of the history path, without the device headers of the REST client.
        ASSERT_EQ(fake.requestCount(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(fake.lastRequest().method, "GET");
            EXPECT_EQ(fake.lastRequest().path, kPath);
            EXPECT_EQ(fake.lastRequest().header("serialDispositivo"), "");
        }
    }

    // The last case left the address on a closed port; without this the fetch below would not
    // reach the fixture's server.
    apontarPara(server.baseUrl() + "/");
    server.answer("GET", kPath, ScriptedAnswer(200, kHistorico));
    const auto notes = ReleaseNotesController::buscarHistorico();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].versao, QStringLiteral("17.1.1"));
    // Walks all three levels: first improvement, its second child, then that child's only child. A
    // level lost in parsing makes at() throw, which fails the test.
    EXPECT_EQ(notes[0].melhorias.at(0).itens.at(1).itens.at(0).texto, QStringLiteral("Também no pedido da cozinha."));
    EXPECT_EQ(notes[1].versao, QStringLiteral("17.0.0"));
    // The 17.0.0 entry has no "melhorias" key at all; a missing section becomes an empty list and
    // does not reject the note.
    EXPECT_TRUE(notes[1].melhorias.empty());
}

TEST_F(ReleaseNotesTest, FetchRunsOffTheUiThread)
{
    // The answer comes late; the task is still pending and the UI thread keeps serving events.
    server.answer("GET", kPath, ScriptedAnswer(200, kHistorico).after(std::chrono::milliseconds(200)));
    ReleaseNotesController controller;
    auto out = startTask(controller.fetch());
    // The answer is held back for 200 ms, so a fetch that blocked this thread would already be
    // done here.
    EXPECT_FALSE(out->done);
    int ticks = 0;
    QTimer timer;
    // The timer fires only while this thread's event loop runs. At 10 ms against a 200 ms delay
    // about 20 ticks fit in, but one is enough, so a slow machine still passes.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
    EXPECT_GE(ticks, 1);
    ASSERT_TRUE(out->value.has_value());
    EXPECT_EQ(out->value->size(), 2u);
}

TEST_F(ReleaseNotesTest, HistoryPageShowsLoadingThenTheNotesInTheAnswersOrder)
{
    // The delay keeps the page in its loading state long enough for the checks and the first
    // screenshot.
    server.answer("GET", kPath, ScriptedAnswer(200, kHistorico).after(std::chrono::milliseconds(150)));
    QWidget host;
    host.resize(1024, 680);
    // The host owns the page and deletes it at the end of the test. It has no layout, hence the
    // explicit resize that follows.
    auto* page = new ReleaseNotesPage(std::make_shared<ReleaseNotesController>(), &host);
    page->resize(host.size());
    host.show();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("Histórico de versões"));
    EXPECT_EQ(page->estado(), ReleaseNotesPage::Estado::carregando);
    // isVisibleTo() asks about visibility relative to the page, so the result does not depend on
    // the state of the host window.
    EXPECT_TRUE(page->loading()->isVisibleTo(page));
    EXPECT_EQ(page->loading()->text(), QStringLiteral("Carregando..."));
    host.grab().save(screenshotDir() + QStringLiteral("/release_notes_carregando.png"));

    ASSERT_TRUE(waitUntil([&] { return page->estado() != ReleaseNotesPage::Estado::carregando; }, 5000));
    EXPECT_EQ(page->estado(), ReleaseNotesPage::Estado::notas);
    EXPECT_FALSE(page->loading()->isVisibleTo(page));
    EXPECT_FALSE(page->vazio()->isVisibleTo(page));
    const auto notas = page->notas();
    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(notas.size(), 2);
    EXPECT_EQ(notas[0]->note().versao, QStringLiteral("17.1.1"));
    EXPECT_EQ(notas[1]->note().versao, QStringLiteral("17.0.0"));
    EXPECT_TRUE(notas[0]->detalhado());
    // 15 px margin around the column and a 15 px gap after each note.
    settle();
    EXPECT_EQ(notas[0]->x(), 15);
    EXPECT_EQ(notas[0]->y(), 15);
    // Measured from the bottom edge of the first note to the top edge of the second.
    EXPECT_GE(notas[1]->y() - (notas[0]->y() + notas[0]->height()), 15);
    host.grab().save(screenshotDir() + QStringLiteral("/release_notes_historico.png"));
}

TEST_F(ReleaseNotesTest, HistoryPageShowsTheEmptyStateWhenNothingCameBack)
{
    // A failed fetch and a successful but empty one must end in the same state: the empty body
    // goes out with status 500, "[]" with 200.
    for (const char* body : {"", "[]"}) {
        SCOPED_TRACE(body);
        server.answer("GET", kPath, ScriptedAnswer(*body ? 200 : 500, body));
        QWidget host;
        host.resize(1024, 680);
        auto* page = new ReleaseNotesPage(std::make_shared<ReleaseNotesController>(), &host);
        page->resize(host.size());
        host.show();
        ASSERT_TRUE(waitUntil([&] { return page->estado() != ReleaseNotesPage::Estado::carregando; }, 5000));
        EXPECT_EQ(page->estado(), ReleaseNotesPage::Estado::vazio);
        EXPECT_TRUE(page->vazio()->isVisibleTo(page));
        EXPECT_EQ(page->vazio()->message(), QStringLiteral("Não foi possível carregar as novidades da versão."));
        EXPECT_TRUE(page->notas().isEmpty());
        if (!*body) host.grab().save(screenshotDir() + QStringLiteral("/release_notes_vazio.png"));
    }
}

TEST_F(ReleaseNotesTest, ClosingThePageWhileTheFetchRunsIsHarmless)
{
    server.answer("GET", kPath, ScriptedAnswer(200, kHistorico).after(std::chrono::milliseconds(100)));
    auto controller = std::make_shared<ReleaseNotesController>();
    // Without a parent the page belongs to the test, which deletes it while the fetch is pending.
    // The test's own shared pointer keeps the controller alive past that point.
    auto* page = new ReleaseNotesPage(controller, nullptr);
    delete page;
    // Proves that the fetch really started; otherwise the wait below would test nothing.
    ASSERT_TRUE(server.waitForRequests(1));
    QTest::qWait(250);  // the answer arrives after the page is gone
    // Getting here without a crash is the whole check.
    SUCCEED();
}

TEST_F(ReleaseNotesTest, NoteWidgetDrawsHeadingsOnlyWhenDetailedAndIndentsEachLevel)
{
    // The notes come through the real fetch, so the widget is tested with parsed data, nesting
    // included.
    server.answer("GET", kPath, ScriptedAnswer(200, kHistorico));
    const auto notes = ReleaseNotesController::buscarHistorico();
    ASSERT_EQ(notes.size(), 2u);
    const ReleaseNote semListas{QStringLiteral("16.9.0"), QStringLiteral("1 de Outubro de 2025"), {}, {}};

    struct Case {
        const char* name;
        ReleaseNote note;
        bool detalhado;
        QStringList cabecalhos;   // version, date and section headings, in order
        QList<int> recuos;        // left indent of each item line, in order
        QList<int> tamanhos;      // its font size
    };
    // The nested note has five items, at depths 0, 1, 1, 2, 0. Each depth adds 10 px, starting
    // from 10 in the history and from 0 in the dialog, so the deepest item sits at 10 + 2 * 10 =
    // 30 or at 20. Depth 0 uses 16 px type, deeper items 14 px.
    const std::vector<Case> cases = {
        {"history, nested", notes[0], true,
         {"17.1.1", "2 de Dezembro de 2025", "Melhorias", "Correções"}, {10, 20, 20, 30, 10}, {16, 14, 14, 14, 16}},
        {"dialog, nested", notes[0], false, {}, {0, 10, 10, 20, 0}, {16, 14, 14, 14, 16}},
        {"history, fixes only", notes[1], true, {"17.0.0", "10 de Novembro de 2025", "Correções"}, {10}, {16}},
        {"history, no lists", semListas, true, {"16.9.0", "1 de Outubro de 2025"}, {}, {}},
        {"dialog, no lists", semListas, false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto* w = new ReleaseNoteWidget(c.note, c.detalhado, &host);
        host.resize(600, 600);
        w->resize(600, w->sizeHint().height());
        host.show();
        // Positions and widths are read below, so the layout has to be finished first.
        settle();
        QStringList cabecalhos;
        // Collected name by name, which fixes the order of the result; a heading that was not
        // drawn adds nothing.
        for (const char* name : {"versao", "data", "titulo melhorias", "titulo correcoes"})
            cabecalhos << textos(w, QString::fromLatin1(name));
        EXPECT_EQ(cabecalhos, c.cabecalhos);
        QList<int> recuos, tamanhos;
        for (QLabel* l : w->findChildren<QLabel*>(QStringLiteral("item"))) {
            // Each label spans the full width, so its own x would not show the indent. The left
            // edge of its contents, mapped to the note widget, does.
            recuos << l->mapTo(w, l->contentsRect().topLeft()).x();
            // Style sheet fonts are applied when a widget is polished; font() read earlier could
            // give the inherited size.
            l->ensurePolished();
            tamanhos << l->font().pixelSize();
            EXPECT_EQ(l->width(), w->width()) << l->text().toStdString();  // across the full width
        }
        EXPECT_EQ(recuos, c.recuos);
        EXPECT_EQ(tamanhos, c.tamanhos);
        if (c.detalhado && !c.cabecalhos.isEmpty()) {
            QLabel* versao = w->findChild<QLabel*>(QStringLiteral("versao"));
            versao->ensurePolished();
            EXPECT_EQ(versao->font().pixelSize(), 17);
            EXPECT_EQ(versao->font().weight(), QFont::Medium);
        }
    }
}

TEST_F(ReleaseNotesTest, AnItemWithoutTextShowsAnEmptyLine)
{
    // The only improvement has neither text nor children, and the list of fixes is empty.
    ReleaseNote note{QStringLiteral("1"), QStringLiteral("x"), {ReleaseNoteItem{std::nullopt, {}}}, {}};
    ReleaseNoteWidget w(note, true);
    // Expects a list with one empty string, not an empty list: the item keeps its line. The widget
    // is not shown here, so the labels must exist once it is constructed.
    EXPECT_EQ(textos(&w, QStringLiteral("item")), QStringList{QString()});
}

namespace {

// The real root module and root view, for the dialog that opens the history route.
class ReleaseNoteDialogTest : public ReleaseNotesTest {
protected:
    // The base part runs first, so the service address already points at the fake and an answer is
    // queued before the root view starts.
    void SetUp() override
    {
        ReleaseNotesTest::SetUp();
        server.answer("GET", kPath, ScriptedAnswer(200, kHistorico));
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    // The view stops before the base fixture removes the address and the beep handler and tears
    // down the database beneath it.
    void TearDown() override
    {
        view.stop();
        ReleaseNotesTest::TearDown();
    }
    AppController& app() { return widget->controller(); }
    // Sets the version recorded as last shown, which decides whether the dialog appears; nullopt
    // means none was recorded. A failed ASSERT_TRUE leaves only this helper, and the calling test
    // goes on.
    void marcarExibida(const std::optional<QString>& versao)
    {
        auto config = app().config.appConfig();
        ASSERT_TRUE(config);
        config->ultimoHistoricoVersoesExibido = versao;
        app().updateConfig(*config);
    }
    QList<DefaultDialog*> dialogos()
    {
        QList<DefaultDialog*> out;
        // Dialogs are recognised by object name alone, and the cast relies on that name being used
        // only for a DefaultDialog.
        for (ModalRoute* r : ModalRoute::openRoutes())
            if (r->objectName() == QStringLiteral("dialog novidades da versao")) out << static_cast<DefaultDialog*>(r);
        return out;
    }
    void exibir()
    {
        ReleaseNoteWidget::AbrirRota abrir = [this](const QString& path) -> QCoro::Task<void> {
            (void)co_await widget->router().push(path);
        };
        // Starts the check without waiting for its end: when a dialog opens, settle() returns with
        // it still on screen, and the test then clicks its buttons.
        auto out = startTask(ReleaseNoteWidget::exibirNovidadesSeNecessario(widget, app(), abrir));
        settle();
    }

    // Declared ahead of the references below, which bind to its members; members are initialised
    // in declaration order.
    RootView view;
    Injector& injector = view.injector;
    QMainWindow& window = view.window;
    // A reference to the pointer, not a copy: the fixture is constructed before SetUp starts the
    // view, and a copy would keep the value from that moment.
    AppWidget*& widget = view.widget;
};

}  // namespace

TEST_F(ReleaseNoteDialogTest, ShownOncePerVersionAndAgainAfterAnUpdate)
{
    ASSERT_TRUE(app().releaseNote);
    // Copied, because the note's version is overwritten further down.
    const QString versao = app().releaseNote->versao;
    // A new installation records its own version as shown.
    exibir();
    EXPECT_TRUE(dialogos().isEmpty());

    marcarExibida(QStringLiteral("17.0.0"));
    exibir();
    ASSERT_EQ(dialogos().size(), 1);
    // The version is recorded while the dialog is still open, not when OK is pressed.
    EXPECT_EQ(app().config.appConfig()->ultimoHistoricoVersoesExibido, versao);
    DefaultDialog* d = dialogos().front();
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Novidades da versão ") + versao);
    auto* nota = qobject_cast<ReleaseNoteWidget*>(d->content());
    ASSERT_NE(nota, nullptr);
    EXPECT_FALSE(nota->detalhado());
    EXPECT_LE(d->panel()->width(), 800);
    QStringList botoes;
    for (QWidget* b : d->actionWidgets()) botoes << static_cast<QPushButton*>(b)->text();
    EXPECT_EQ(botoes, (QStringList{QStringLiteral("VER HISTÓRICO COMPLETO"), QStringLiteral("OK")}));  // no cancel
    window.grab().save(screenshotDir() + QStringLiteral("/release_notes_dialogo.png"));
    d->findChild<QPushButton*>(QStringLiteral("btn ok dialog novidades da versao"))->click();
    settle();
    EXPECT_TRUE(dialogos().isEmpty());

    // The next visit on the same version shows nothing.
    exibir();
    EXPECT_TRUE(dialogos().isEmpty());

    // A version with a note of its own is shown once more.
    app().releaseNote->versao = QStringLiteral("17.2.0");
    exibir();
    EXPECT_EQ(dialogos().size(), 1);
    EXPECT_EQ(app().config.appConfig()->ultimoHistoricoVersoesExibido, QStringLiteral("17.2.0"));
}

TEST_F(ReleaseNoteDialogTest, NothingWithoutTheNoteOfTheRunningVersion)
{
    // With no version recorded, only the missing note can hold the dialog back.
    marcarExibida(std::nullopt);
    app().releaseNote.reset();
    exibir();
    EXPECT_TRUE(dialogos().isEmpty());
    EXPECT_EQ(app().config.appConfig()->ultimoHistoricoVersoesExibido, std::nullopt);
}

TEST_F(ReleaseNoteDialogTest, FullHistoryOpensOverTheDialogWhichComesBackAfterwards)
{
    marcarExibida(QStringLiteral("17.0.0"));
    exibir();
    ASSERT_EQ(dialogos().size(), 1);
    DefaultDialog* d = dialogos().front();
    // Snapshot of the route stack: the history must add exactly one entry, and popping it must
    // restore this list.
    const QStringList antes = widget->router().stackPaths();
    d->findChild<QPushButton*>(QStringLiteral("btn ver historico completo"))->click();
    ASSERT_TRUE(waitUntil([&] { return widget->router().currentPath() == QStringLiteral("/configuracoes/release_notes"); }));
    EXPECT_EQ(widget->router().stackPaths().size(), antes.size() + 1);
    // The dialog is hidden, not closed; the same object is visible again after the pop.
    EXPECT_FALSE(d->isVisible());
    auto* page = qobject_cast<ReleaseNotesPage*>(widget->router().currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->estado() == ReleaseNotesPage::Estado::notas; }, 5000));
    EXPECT_EQ(page->notas().size(), 2);
    window.grab().save(screenshotDir() + QStringLiteral("/release_notes_rota.png"));

    widget->router().pop();
    settle();
    EXPECT_EQ(widget->router().stackPaths(), antes);
    ASSERT_EQ(dialogos().size(), 1);
    EXPECT_TRUE(d->isVisible());
    d->findChild<QPushButton*>(QStringLiteral("btn ok dialog novidades da versao"))->click();
    settle();
    EXPECT_TRUE(dialogos().isEmpty());
}

TEST_F(ReleaseNoteDialogTest, AFailureToRecordTheVersionIsShownInTheErrorDialog)
{
    // Has to come before the trigger, which from then on aborts an UPDATE of app_config.
    marcarExibida(QStringLiteral("17.0.0"));
    // RAISE(ABORT) makes the statement fail with the given text, which must then reach the user in
    // the error dialog.
    db().executeScript(QStringLiteral("CREATE TRIGGER sem_gravacao BEFORE UPDATE ON app_config "
                                      "BEGIN SELECT RAISE(ABORT, 'Disco cheio.'); END;"));
    exibir();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
    auto* erro = qobject_cast<ErrorDialog*>(ModalRoute::top());
    auto* texto = qobject_cast<QLabel*>(erro->content());
    ASSERT_NE(texto, nullptr);
    EXPECT_TRUE(texto->text().contains(QStringLiteral("Disco cheio."))) << texto->text().toStdString();
    EXPECT_GE(beeps, 1);
    EXPECT_EQ(dialogos().size(), 1);  // the note itself was opened before the save
    // The failed save leaves the earlier version in the config, which still differs from the
    // note's version.
    EXPECT_EQ(app().config.appConfig()->ultimoHistoricoVersoesExibido, QStringLiteral("17.0.0"));
}
