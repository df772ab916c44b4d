/*
 * Runs the stepper dialog and its controller with scripted steps and checks the labels, errors and
 * buttons in each state. A dialog test starts the coroutine with startTask, waits for a step to
 * reach a state, reads the dialog, and then waits for out->done once it closes. The step bodies
 * count their runs and either return, throw, or wait on a QAction that the test triggers. Most
 * flags and counters are captured by reference, so a test can change a step's outcome between two
 * attempts.
 */
#include <QAction>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include "component_test.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/exceptions/timeout_exception.h"

namespace {
class StepperTest : public ComponentTest {
protected:
    // Null while the top widget is missing or of another type, which is why the waits below test
    // dialog() before they use it.
    StepperLoadingDialog* dialog() { return qobject_cast<StepperLoadingDialog*>(top()); }

    // A step that fails while `fail` is set, counting its runs.
    std::shared_ptr<StepStore> step(const QString& label, int& runs, const bool& fail, QString error = QStringLiteral("Falhou."))
    {
        // The error text is copied into the body, while the counter and the flag are references
        // and must outlive the last run of the step.
        return std::make_shared<StepStore>(
            label, label + QStringLiteral("..."),
            [&runs, &fail, error](StepStore&, bool) -> QCoro::Task<void> {
                // Counted before the flag is read, so failed attempts are included. The flag is
                // looked at on each run and not when the step is built.
                ++runs;
                if (fail) throw AppException(error);
                co_return;
            },
            label + QStringLiteral(" ok"), true);
    }
};
}  // namespace

TEST_F(StepperTest, AFailedStepStopsTheRunAndARetryResumesFromIt)
{
    int runs[3] = {0, 0, 0};
    bool ok = false, failing = true;
    // The last argument switches off the automatic close, so the dialog stays open to be inspected
    // after the run.
    auto out = startTask(StepperLoadingDialog::show(
        &host, {step(QStringLiteral("Salvar venda"), runs[0], ok), step(QStringLiteral("Emitir nota"), runs[1], failing,
                                                                          QStringLiteral("Exception: Rejeição 539: duplicidade de NF-e.")),
                step(QStringLiteral("Imprimir"), runs[2], ok)},
        {}, false));
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->controller().steps()[1]->statusError(); }));
    StepperLoadingDialog* d = dialog();
    EXPECT_EQ(d->labelShown(0), QStringLiteral("Salvar venda ok"));
    // A failed step goes back to its plain label, without the dots of a running step or the ok of
    // a finished one.
    EXPECT_EQ(d->labelShown(1), QStringLiteral("Emitir nota"));
    EXPECT_EQ(d->errorShown(1), QStringLiteral("Rejeição 539: duplicidade de NF-e."));
    EXPECT_EQ(d->labelShown(2), QStringLiteral("Imprimir"));
    // The step after the failure has not been started, so it is still pending and can run on the
    // retry.
    EXPECT_TRUE(d->controller().steps()[2]->statusPending());
    EXPECT_EQ(d->closeButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(d->retryButton()->isEnabled());
    waitUntil([] { return false; }, 350);  // let the icons finish fading
    shot(&host, QStringLiteral("stepper_failed"));

    // The second step reads this variable through its reference, so the next attempt passes
    // without a new step.
    failing = false;
    d->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return d->controller().operacaoFinalizada(); }));
    // The first step ran once, the second failed and then passed, and the third ran after that. A
    // retry from the beginning would give 2, 2, 1.
    EXPECT_EQ((std::vector<int>{runs[0], runs[1], runs[2]}), (std::vector<int>{1, 2, 1}));
    // The error of the failed attempt stays, as the step did not clear it.
    EXPECT_EQ(d->errorShown(1), QStringLiteral("Rejeição 539: duplicidade de NF-e."));
    EXPECT_FALSE(d->retryButton()->isEnabled());
    EXPECT_EQ(d->closeButton()->text(), QStringLiteral("OK"));
    waitUntil([] { return false; }, 350);
    shot(&host, QStringLiteral("stepper_finished"));
    EXPECT_FALSE(out->done);  // no automatic close
    d->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
}

TEST_F(StepperTest, AFailedFirstStepOffersVoltarAndTheLastStepDrawsItsLineOnlyWithAnError)
{
    int runs = 0;
    bool failing = true;
    auto out = startTask(StepperLoadingDialog::show(&host, {step(QStringLiteral("Cancelar transação"), runs, failing)}, {}, false));
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->controller().steps()[0]->statusError(); }));
    // When the first step fails, the close button reads VOLTAR; in the test above an earlier step
    // had already succeeded and it read OK.
    EXPECT_EQ(dialog()->closeButton()->text(), QStringLiteral("VOLTAR"));
    EXPECT_TRUE(dialog()->dividerShown(0));
    // Called without an argument, this clears the error, and the line must go at once: there is no
    // wait before the check. The sole step is also the last one, so the error was its one reason
    // to have a line.
    dialog()->controller().steps()[0]->setException();
    EXPECT_FALSE(dialog()->dividerShown(0));
    dialog()->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
}

TEST_F(StepperTest, ItClosesByItselfAfterTheLastStep)
{
    int runs = 0;
    bool ok = false;
    // The last argument is left at its default, which closes the dialog after the run, so no
    // button is clicked here.
    auto out = startTask(StepperLoadingDialog::show(&host, {step(QStringLiteral("Fechar caixa"), runs, ok)}));
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(runs, 1);
}

TEST_F(StepperTest, LongErrorTextsAreCutAt95CharactersWithVerMais)
{
    struct Case {
        int length;
        bool cut;
    };
    // The two lengths stand on either side of the limit: 96 characters are cut to 95 plus three
    // dots, while 95 are shown whole and without the link.
    for (const Case c : {Case{96, true}, Case{95, false}}) {
        SCOPED_TRACE(c.length);
        int runs = 0;
        bool failing = true;
        const QString text(c.length, QLatin1Char('x'));
        auto out = startTask(StepperLoadingDialog::show(&host, {step(QStringLiteral("Enviar"), runs, failing, text)}, {}, false));
        ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->controller().steps()[0]->statusError(); }));
        StepperLoadingDialog* d = dialog();
        if (c.cut) {
            EXPECT_EQ(d->errorShown(0), text.left(95) + QStringLiteral("..."));
            EXPECT_EQ(d->verMaisShown(0), QStringLiteral("  Ver mais"));
            // A tap switches the same label between the cut and the full text; the link's leading
            // spaces are part of the compared text.
            d->tapVerMais(0);
            EXPECT_EQ(d->errorShown(0), text);
            EXPECT_EQ(d->verMaisShown(0), QStringLiteral("  Ver menos"));
        } else {
            EXPECT_EQ(d->errorShown(0), text);
            EXPECT_EQ(d->verMaisShown(0), QString());
        }
        // The dialog has to be gone before the next round, because dialog() looks at the top
        // widget and the step refers to variables local to this round.
        d->closeButton()->click();
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
    }
}

// In the first case both prefixes are removed, also the one in mid-sentence, and the trailing
// space is trimmed. In the second the timeout word goes but the colon after it stays. In the third
// a plain AppException keeps the word Timeout in its own message.
TEST_F(StepperTest, ErrorTextLosesExceptionPrefixesAndTheTimeoutWord)
{
    const struct {
        std::exception_ptr error;
        const char* shown;
    } cases[] = {
        {std::make_exception_ptr(AppException(QStringLiteral("Exception: Falha. Exception: de novo "))), "Falha. de novo"},
        {std::make_exception_ptr(TimeoutException(QStringLiteral("sem resposta da SEFAZ"))), ": sem resposta da SEFAZ"},
        {std::make_exception_ptr(AppException(QStringLiteral("Timeout ao ler"))), "Timeout ao ler"},
    };
    for (const auto& c : cases) {
        // The step is given an empty body and is not run; the error is set directly, so the text
        // clean-up is tested alone.
        StepStore s(QStringLiteral("a"), QStringLiteral("b"), {});
        s.exception = c.error;
        EXPECT_EQ(s.messageError(), QString::fromUtf8(c.shown));
    }
}

TEST_F(StepperTest, PrintingStepOffersThePrinterSettingsAndDisablesThemWhileRunning)
{
    int attempts = 0;
    // A signal without the private tag: QCoro binds that tag from a null pointer.
    QAction gate;
    // The first attempt fails and shows the settings button. The second waits on the gate, which
    // holds the step in its running state for as long as the test needs to look at it.
    auto printing = std::make_shared<StepImpressora>([&]() -> QCoro::Task<void> {
        ++attempts;
        if (attempts == 1) throw AppException(QStringLiteral("Impressora desconectada."));
        co_await qCoro(&gate, &QAction::triggered);
    });
    auto out = startTask(StepperLoadingDialog::show(&host, {printing}, {}, false));
    ASSERT_TRUE(waitUntil([&] { return dialog() && printing->statusError(); }));
    // Looked up once and used again after the retry, so the dialog must keep the same button
    // throughout the step's states.
    auto* config = findIn<QPushButton>(dialog(), QStringLiteral("btnConfigImpressora"));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->text(), QStringLiteral("CONFIG. IMPRESSORA"));
    EXPECT_TRUE(config->isEnabled());
    EXPECT_EQ(dialog()->labelShown(0), QStringLiteral("Imprimir comprovante"));
    dialog()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return printing->statusLoading(); }));
    EXPECT_FALSE(config->isEnabled());
    // Closing is blocked as well while the step runs; it is possible again after the gate opens
    // and the step has succeeded.
    EXPECT_FALSE(dialog()->closeButton()->isEnabled());
    EXPECT_EQ(dialog()->labelShown(0), QStringLiteral("Imprimindo comprovante..."));
    gate.trigger();
    ASSERT_TRUE(waitUntil([&] { return printing->statusSuccess(); }));
    EXPECT_EQ(dialog()->labelShown(0), QStringLiteral("Comprovante impresso"));
    dialog()->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
}

// The run starts once the dialog is drawn: an Enter before that (the key that finished the sale
// pressed twice) neither closes the dialog nor retries, and the step runs once.
TEST_F(StepperTest, AnEnterBeforeTheRunStartsNeitherClosesNorRetries)
{
    QAction gate;
    int runs = 0;
    auto salvar = std::make_shared<StepStore>(
        QStringLiteral("Salvar"), QStringLiteral("Salvando..."),
        [&](StepStore&, bool) -> QCoro::Task<void> {
            ++runs;
            co_await qCoro(&gate, &QAction::triggered);
        },
        std::nullopt, true);
    auto out = startTask(StepperLoadingDialog::show(&host, {salvar}, {}, true));
    // Checked without a wait: show() puts the dialog up before it first suspends, so the test can
    // act ahead of the run.
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(dialog()->closeButton()->isEnabled());
    EXPECT_FALSE(dialog()->retryButton()->isEnabled());
    QTest::keyClick(dialog(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return salvar->statusLoading(); }));
    // The step is now held at the gate, so a dialog closed by the early Enter would already show
    // up here.
    EXPECT_FALSE(out->done);
    gate.trigger();
    // Nothing is clicked: the automatic close was requested, and the longer limit leaves time for
    // it.
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 3000));
    EXPECT_TRUE(salvar->statusSuccess());
    EXPECT_EQ(runs, 1);
}

// The controller goes (its dialog closed) while a step runs: the step ends, nothing after it runs,
// and the steps no longer point at the controller.
TEST(StepperControllerTest, AControllerGoneWhileAStepRunsIsLeftAloneByTheRun)
{
    QAction gate;
    int segundos = 0;
    auto primeiro = std::make_shared<StepStore>(QStringLiteral("Salvar"), QStringLiteral("Salvando..."),
                                                [&gate](StepStore&, bool) -> QCoro::Task<void> { co_await qCoro(&gate, &QAction::triggered); });
    auto segundo = std::make_shared<StepStore>(QStringLiteral("Imprimir"), QStringLiteral("Imprimindo..."),
                                               [&segundos](StepStore&, bool) -> QCoro::Task<void> {
                                                   ++segundos;
                                                   co_return;
                                               });
    auto controller = std::make_unique<StepperLoadingController>(true, std::vector<std::shared_ptr<StepStore>>{primeiro, segundo});
    auto run = startTask(controller->init());
    // No wait is needed: init() runs straight on until the first step suspends at its gate.
    ASSERT_TRUE(primeiro->statusLoading());
    // The run is suspended inside the first step at this point. When it resumes, its controller no
    // longer exists, so it must find that out without touching the controller's members.
    controller.reset();
    EXPECT_EQ(primeiro->controller, nullptr);
    EXPECT_EQ(segundo->controller, nullptr);
    gate.trigger();
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    // The step's state lives in the StepStore, which the test also owns, so it can still finish as
    // a success. The run then stops, and the second step keeps its pending state and a count of 0.
    EXPECT_TRUE(primeiro->statusSuccess());
    EXPECT_EQ(segundos, 0);
    EXPECT_EQ(segundo->status(), EnumStepStatus::pending);
}
