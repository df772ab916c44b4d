/*
 * Drives the contacts list and form inside the mounted root view with simulated clicks and key
 * presses, then compares the rows on screen with the records in storage. The fixture prepares the
 * database and the contacts table before it starts the view, and the tests then move between pages
 * through the router. The helpers ask the router for the current page on each call, so a condition
 * such as "the form is not null" also tells which screen is open. Saving, deleting and navigating
 * finish asynchronously, which is why a click is usually followed by a wait on the page and on the
 * top modal. Within a test the steps build on the records left by the earlier ones, so their order
 * matters.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <atomic>

#include "app_module.h"
#include "app_widget.h"
#include "component_test.h"
#include "db_test.h"
#include "demo_contato.h"
#include "root_view.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/module/router.h"

namespace {

// Extends the application's module instead of replacing it, so the view starts with its usual
// routes plus the contacts.
class DemoRoot : public AppModule {
public:
    std::vector<ModuleRoute> routes() const override
    {
        auto r = AppModule::routes();
        // The nested name becomes the path prefix, which is why the tests push "/contatos/" and
        // "/contatos/buscar". The factory builds the module when it is called, not while the
        // routes are being listed.
        r.push_back(ModuleRoute::nested(QStringLiteral("contatos"), [] { return std::make_shared<ContatoModule>(); }));
        return r;
    }
};

// A context that reports the centralised base as active. Tests install it around the clicks that
// need it and put null back afterwards, because the installed context is shared state outside the
// fixture.
class CentralizadaAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return BaseCentralizadaContext::kIdDispositivoPadrao; }
};

// The real root view with the contacts module mounted, in a window of the counter's size.
class DemoFlowTest : public DbTest {
protected:
    // The base set-up comes first, and the table is registered before the view starts, so no
    // screen can ask for contacts before that.
    void SetUp() override
    {
        DbTest::SetUp();
        // An empty handler takes the place of the beep during the test; the tear-down clears it
        // again.
        UiSound::setBeepErrorHandler([] {});
        registerContatoTable();
        view.start(std::make_shared<DemoRoot>());
        settle();
    }
    // Undoes the set-up in reverse: the view stops while the database fixture is still in place,
    // so no screen is left running over a dismantled one.
    void TearDown() override
    {
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    void shot(const QString& name) { view.shot(name, workDir()); }
    Router& router() { return view.router(); }
    // The cast gives null while another kind of page is current, which lets the waits poll it
    // during navigation.
    DefaultList<ContatoDto>* list() { return dynamic_cast<DefaultList<ContatoDto>*>(router().currentPage()); }
    ContatoFormPage* form() { return dynamic_cast<ContatoFormPage*>(router().currentPage()); }
    // Needs an open form. The key is compared with the object name of the inner line edit, not of
    // the field around it, and an unknown key gives null.
    TextFormField* field(const QString& key)
    {
        for (TextFormField* f : form()->findChildren<TextFormField*>())
            if (f->edit()->objectName() == key) return f;
        return nullptr;
    }
    // Replaces the whole content of a field on the open form. Selecting everything first makes the
    // first character overwrite the old text; an empty text sends no characters, so the Delete key
    // clears the selection instead.
    void type(const QString& key, const QString& text)
    {
        QLineEdit* e = field(key)->edit();
        e->setFocus();
        e->selectAll();
        if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
        // One key press per character, accents included.
        for (const QChar ch : text) {
            // A line edit inserts the text carried by the event, so a letter such as "ã" needs no
            // key code of its own.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &press);
        }
    }
    // Searches the top modal by exact label. Null means either that no modal is open or that it
    // has no such button, so a wait can poll this until the sheet appears.
    QPushButton* sheetButton(const QString& text)
    {
        if (!ModalRoute::top()) return nullptr;
        for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    void openList()
    {
        // The router is passed as a parameter, not captured: a coroutine copies its parameters
        // into its own frame, while the captures die with the temporary lambda. The path and the
        // empty arguments are locals for the same reason, as they must last until the push ends.
        detach([](Router* r) -> QCoro::Task<void> { const QString path = QStringLiteral("/contatos/");
            const QVariantMap none;
            co_await r->push(path, none);
        }(&router()));
        // Leaving "loading" may mean rows, an empty list or an error, so callers still check the
        // state they expect.
        ASSERT_TRUE(waitUntil([&] { return list() && list()->bodyState() != QStringLiteral("loading"); }));
    }
    // Expects the list to be current and ends back on it. A failed ASSERT here returns from this
    // helper and not from the calling test.
    void addContato(const QString& nome, const QString& telefone)
    {
        list()->fab()->click();
        ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
        settle();
        type(QStringLiteral("Nome"), nome);
        type(QStringLiteral("Telefone"), telefone);
        form()->salvarButton()->click();
        // Both conditions are needed: the list must be current again and no progress or error
        // dialog may remain above it.
        ASSERT_TRUE(waitUntil([&] { return list() != nullptr && ModalRoute::top() == nullptr; }));
    }
    // Reads the rows the list is showing, after filter and sort, so it can be shorter than the
    // stored records.
    QStringList shownNames()
    {
        QStringList out;
        for (const ContatoDto& c : list()->shown()) out << c.nome;
        return out;
    }
    // Uses a fresh service for each call, so the check reads the stored records without going
    // through the list controller.
    std::vector<ContatoDto> stored() { return ContatoService().getAll(); }

    RootView view;
    // Must stay below the view: members are initialised in declaration order, and this reference
    // binds to a part of it.
    Injector& injector = view.injector;
};

}  // namespace

// One continuous session whose row indexes and counts depend on the contacts added, renamed and
// deleted before each step.
TEST_F(DemoFlowTest, AddSearchEditAndDeleteThroughTheRealScreens)
{
    openList();
    EXPECT_EQ(list()->bodyState(), QStringLiteral("empty"));
    shot(QStringLiteral("demo_list_empty"));

    // A save with the required name missing saves nothing and turns on validation as you type.
    list()->fab()->click();
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    settle();
    EXPECT_EQ(field(QStringLiteral("Nome"))->labelText(), QStringLiteral("* Nome"));
    // A new record has no creation date, so canDelete() is false and the form offers no delete
    // button.
    EXPECT_EQ(form()->excluirButton(), nullptr);
    form()->salvarButton()->click();
    // Waits just for the modal to go, because a refused save leaves the form open.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(field(QStringLiteral("Nome"))->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_TRUE(stored().empty());
    // Three digits are too few for a phone number, and the error appears without another press of
    // save.
    type(QStringLiteral("Telefone"), QStringLiteral("119"));
    EXPECT_EQ(field(QStringLiteral("Telefone"))->errorText(), QStringLiteral("Telefone inválido"));
    shot(QStringLiteral("demo_form_invalid"));
    type(QStringLiteral("Nome"), QStringLiteral("Padaria Pão Quente"));
    EXPECT_EQ(field(QStringLiteral("Nome"))->errorText(), std::nullopt);
    type(QStringLiteral("Telefone"), QStringLiteral("11987654321"));
    form()->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr && ModalRoute::top() == nullptr; }));
    // The list shows the record without being reopened.
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Padaria Pão Quente")});
    EXPECT_EQ(list()->bodyState(), QStringLiteral("rows"));

    // The order of saving is Padaria, Açougue, Mercearia. Sorted by name, the second goes to the
    // front and the third lands between the other two.
    addContato(QStringLiteral("Açougue Boi Gordo"), QStringLiteral("1133334444"));
    addContato(QStringLiteral("Mercearia São José"), QString());
    // New records take their sorted place.
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("Açougue Boi Gordo"), QStringLiteral("Mercearia São José"),
                                         QStringLiteral("Padaria Pão Quente")}));
    EXPECT_EQ(stored().size(), 3u);
    shot(QStringLiteral("demo_list"));

    // Search filters at every keystroke; "Limpar" brings back the whole list.
    SearchBarWidget* bar = list()->searchBar();
    bar->searchButton()->click();
    settle();
    // The search ignores case and accents: "sa" finds "São" in the Mercearia and nothing in the
    // other two names.
    QTest::keyClicks(bar->field(), QStringLiteral("sa"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Mercearia São José")});
    QTest::keyClicks(bar->field(), QStringLiteral("x"));
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_EQ(list()->bodyState(), QStringLiteral("rows"));  // no message for a search without matches
    // Removing the "x" turns "sax" back into "sa", so the match must return; two more presses
    // empty the field and restore the three rows.
    QTest::keyClick(bar->field(), Qt::Key_Backspace);
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Mercearia São José")});
    shot(QStringLiteral("demo_list_search"));
    QTest::keyClick(bar->field(), Qt::Key_Backspace);
    QTest::keyClick(bar->field(), Qt::Key_Backspace);
    EXPECT_EQ(shownNames().size(), 3);

    // A record saved while a search is active shows only if it matches.
    bar->field()->setText(QStringLiteral("padaria"));
    // The new record is stored although the active search hides it, as the count of four after
    // clearing shows.
    addContato(QStringLiteral("Lanchonete Central"), QString());
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Padaria Pão Quente")});
    bar->clearButton()->click();
    EXPECT_EQ(shownNames().size(), 4);

    // Edit: the row opens its form, a change replaces the row in place.
    list()->tapRow(1);
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    settle();
    EXPECT_EQ(field(QStringLiteral("Nome"))->text(), QStringLiteral("Lanchonete Central"));
    ASSERT_NE(form()->excluirButton(), nullptr);
    type(QStringLiteral("Nome"), QStringLiteral("Lanchonete Central 24h"));
    form()->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr && ModalRoute::top() == nullptr; }));
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("Açougue Boi Gordo"), QStringLiteral("Lanchonete Central 24h"),
                                         QStringLiteral("Mercearia São José"), QStringLiteral("Padaria Pão Quente")}));

    // Delete asks first; "Cancelar" keeps the record, "Deletar" removes its row.
    list()->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    settle();
    form()->excluirButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheetButton(QStringLiteral("Deletar")) != nullptr; }));
    shot(QStringLiteral("demo_delete_sheet"));
    sheetButton(QStringLiteral("Cancelar"))->click();
    settle();
    // Cancelling closes the sheet but leaves the form open, so delete can be pressed again from
    // the same page.
    EXPECT_NE(form(), nullptr);
    form()->excluirButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheetButton(QStringLiteral("Deletar")) != nullptr; }));
    sheetButton(QStringLiteral("Deletar"))->click();
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr && ModalRoute::top() == nullptr; }));
    // Four records less one leaves three, checked on screen and in storage so that a row merely
    // hidden would not pass.
    EXPECT_EQ(shownNames().size(), 3);
    EXPECT_FALSE(shownNames().contains(QStringLiteral("Açougue Boi Gordo")));
    EXPECT_EQ(stored().size(), 3u);
}

// Leaves the form by Escape and by the back button, and takes each of the three answers of the
// sheet once.
TEST_F(DemoFlowTest, BackAfterAChangeAsksAboutTheUnsavedChanges)
{
    // Stored before the list opens, so its first fetch already finds the record.
    ContatoService().saveOrUpdate(*std::make_unique<ContatoDto>(ContatoDto{{}, QStringLiteral("Bar do Zé"), {}}));
    openList();
    // Without changes the form closes at once.
    list()->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    settle();
    QTest::keyClick(view.widget, Qt::Key_Escape);
    // Checked without a wait: an untouched form must already be closed when the key press returns.
    EXPECT_NE(list(), nullptr);

    list()->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    settle();
    type(QStringLiteral("Nome"), QStringLiteral("Bar do Zé e Filhos"));
    EXPECT_TRUE(form()->controller().formChanged);
    form()->appBar()->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheetButton(QStringLiteral("Descartar")) != nullptr; }));
    auto* text = ModalRoute::top()->findChild<QLabel*>(QStringLiteral("sheetText"));
    EXPECT_EQ(text->text(), QStringLiteral("Suas alterações não foram salvas."));
    shot(QStringLiteral("demo_unsaved_sheet"));
    sheetButton(QStringLiteral("Cancelar"))->click();
    settle();
    ASSERT_NE(form(), nullptr);
    // The typed text must survive the cancelled exit, not just the page.
    EXPECT_EQ(field(QStringLiteral("Nome"))->text(), QStringLiteral("Bar do Zé e Filhos"));

    // "Salvar" saves (the controller closes the page); the sheet itself answers no.
    QTest::keyClick(view.widget, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheetButton(QStringLiteral("Salvar")) != nullptr; }));
    sheetButton(QStringLiteral("Salvar"))->click();
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr && ModalRoute::top() == nullptr; }));
    // A single name proves that the edit replaced the row instead of adding a second one.
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Bar do Zé e Filhos")});

    list()->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    settle();
    type(QStringLiteral("Nome"), QStringLiteral("rascunho"));
    QTest::keyClick(view.widget, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheetButton(QStringLiteral("Descartar")) != nullptr; }));
    sheetButton(QStringLiteral("Descartar"))->click();
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    // The draft was typed into the form's fields but must never have reached storage.
    EXPECT_EQ(stored().front().nome, QStringLiteral("Bar do Zé e Filhos"));
}

// The confirmation is answered with yes, yet the record cannot be deleted, so the failure has to
// reach the user as an error dialog.
TEST_F(DemoFlowTest, ARefusedDeleteShowsTheDatabaseMessageAndKeepsThePage)
{
    ContatoDto fixo{{}, QStringLiteral("Fornecedor fixo"), {}};
    ContatoService().saveOrUpdate(fixo);
    openList();
    list()->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    settle();
    form()->excluirButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheetButton(QStringLiteral("Deletar")) != nullptr; }));
    sheetButton(QStringLiteral("Deletar"))->click();
    // Waits for the type of the dialog, because the confirmation sheet and the progress dialog are
    // modals too and a check for any modal could stop too early.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
    auto* error = qobject_cast<ErrorDialog*>(ModalRoute::top());
    EXPECT_TRUE(qobject_cast<QLabel*>(error->content())->text().contains(QStringLiteral("Existem contas a pagar deste contato.")));
    shot(QStringLiteral("demo_delete_refused"));
    error->dismiss();
    settle();
    // The form is still open under the dismissed error, so the user does not lose the page.
    EXPECT_NE(form(), nullptr);
}

TEST_F(DemoFlowTest, SavingCallsTheServiceOffTheUiThreadWhileTheScreenKeepsResponding)
{
    openList();
    // Taken from the injector because the hook has to sit on the service the form saves with; a
    // service built here would never be called by the screen.
    auto service = injector.get<ContatoService>();
    // The centralised base answers only once the UI thread has handled a timer: a save that
    // blocked the UI thread would wait for it in vain.
    std::atomic<bool> uiTicked{false};
    // Atomic because the hook writes it on the saving thread and the test reads it on its own.
    std::atomic<QThread*> sentFrom{nullptr};
    service->aoEnviar = [&] {
        sentFrom = QThread::currentThread();
        // Polls up to 300 times at 10 ms, about 3 seconds. The timer below needs 50 ms, so running
        // out means the event loop stood still; the exception then makes the save fail.
        for (int i = 0; i < 300 && !uiTicked; ++i) QThread::msleep(10);
        if (!uiTicked) throw AppException(QStringLiteral("A tela ficou parada durante o envio."));
    };
    list()->fab()->click();
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    settle();
    type(QStringLiteral("Nome"), QStringLiteral("Distribuidora Sul"));
    BaseCentralizadaContext::install(std::make_shared<CentralizadaAtiva>());
    // Armed before the click, but it can fire only when the UI thread processes events during the
    // save.
    QTimer::singleShot(50, [&] { uiTicked = true; });
    form()->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr && ModalRoute::top() == nullptr; }));
    BaseCentralizadaContext::install(nullptr);
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    service->aoEnviar = nullptr;
    // Checks that the hook ran at all. A null pointer would also differ from the current thread
    // and let the next check pass for nothing.
    EXPECT_NE(sentFrom.load(), nullptr);
    EXPECT_NE(sentFrom.load(), QThread::currentThread());
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].nome, QStringLiteral("Distribuidora Sul"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Distribuidora Sul")});
}

TEST_F(DemoFlowTest, ProgressTextsFollowTheCentralisedBase)
{
    // Records the text of every progress dialog as it appears.
    struct Probe : QObject {
        QStringList seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                if (auto* d = qobject_cast<LoadingDialog*>(o)) seen << d->messageShown();
            // False lets the event go on to its receiver, so watching does not change the dialogs.
            return false;
        }
    } probe;
    qApp->installEventFilter(&probe);
    openList();
    list()->fab()->click();
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    settle();
    // Invalid fields: the progress dialog opens and closes, nothing is saved.
    form()->salvarButton()->click();
    // The context changes right after each click with no wait between, so both expected texts
    // depend on the message being chosen during the click itself.
    BaseCentralizadaContext::install(std::make_shared<CentralizadaAtiva>());
    form()->salvarButton()->click();
    BaseCentralizadaContext::install(nullptr);
    settle();
    qApp->removeEventFilter(&probe);
    EXPECT_EQ(probe.seen, (QStringList{QStringLiteral("Salvando..."), QStringLiteral("Salvando na nuvem...")}));
    EXPECT_EQ(ModalRoute::top(), nullptr);
    // The required name was empty in both saves, so neither may leave a record.
    EXPECT_TRUE(stored().empty());
}

TEST_F(DemoFlowTest, SelectionModeReturnsTheRowAndAFailedFetchShowsTheErrorView)
{
    ContatoService().saveOrUpdate(*std::make_unique<ContatoDto>(ContatoDto{{}, QStringLiteral("Distribuidora Norte"), {}}));
    openList();
    // The started task keeps the result of the push, which arrives when the pushed page closes.
    auto picked = startTask(router().push(QStringLiteral("/contatos/buscar")));
    ASSERT_TRUE(waitUntil([&] { return list() && list()->bodyState() == QStringLiteral("rows"); }));
    EXPECT_EQ(list()->fab(), nullptr);
    EXPECT_TRUE(list()->searchBar()->searchOpen());
    shot(QStringLiteral("demo_buscar"));
    // In this mode a tap closes the page and answers with the row instead of opening the form.
    list()->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return picked->done; }));
    EXPECT_EQ(picked->value->toString(), QStringLiteral("Distribuidora Norte"));

    // The module's list controller is shared by its pages while one of them is open.
    injector.get<ContatoListController>()->falhaFetch = QStringLiteral("Banco de dados indisponível.");
    auto failing = startTask(router().push(QStringLiteral("/contatos/buscar")));
    ASSERT_TRUE(waitUntil([&] { return list() && list()->bodyState() == QStringLiteral("error"); }));
    EXPECT_EQ(list()->errorText(), QStringLiteral("Erro: Banco de dados indisponível."));
    shot(QStringLiteral("demo_list_error"));
    // Closes the page without a choice; the wait lets the pending push finish before the test
    // ends.
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return failing->done; }));
}
