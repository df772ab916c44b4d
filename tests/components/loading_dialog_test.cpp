/*
 * Runs operations under LoadingDialog and checks what the user sees meanwhile and what the caller
 * gets back: the value, or the operation's own exception. Most tests park a coroutine on a
 * Gatekeeper signal, inspect the open dialog, call release(), then wait for the task's done flag
 * before reading its value or error. The worker-thread test polls an atomic flag instead, because
 * its callable blocks and cannot suspend. Operations that capture do so by reference to the test's
 * locals, so the task has to finish before the test returns.
 */
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>

#include <qcoro/qcorosignal.h>

#include "component_test.h"
#include "shared/components/dialogs/loading_dialog.h"

namespace {
class LoadingDialogTest : public ComponentTest {
protected:
    // Null when nothing is on top or when the top widget is of another type, so a non-null result
    // also proves that the loading dialog is the one showing.
    LoadingDialog* dialog() { return qobject_cast<LoadingDialog*>(top()); }
};

// Lets a test decide when an operation goes on.
class Gatekeeper : public QObject {
    Q_OBJECT
public:
    // A signal is not remembered: this wakes a coroutine already waiting on it, and a release
    // before the co_await would be lost. An operation with two waits needs two releases.
    void release() { emit released(); }
signals:
    void released();
};
}  // namespace

TEST_F(LoadingDialogTest, GivesTheResultAfterTheDialogHasClosed)
{
    Gatekeeper gate;
    // The task runs up to its first co_await inside this call, which is why the dialog can be
    // checked right after it without waiting.
    auto out = startTask(LoadingDialog::inProgress<int>(&host, QStringLiteral("Sincronizando..."),
                                                        [&](LoadingDialogController& c) -> QCoro::Task<int> {
                                                            co_await qCoro(&gate, &Gatekeeper::released);
                                                            c.setMessage(QStringLiteral("Quase lá..."));
                                                            co_return 42;
                                                        }));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->messageShown(), QStringLiteral("Sincronizando..."));
    // The last argument of inProgress was left out here, so there is no cancel button; the cancel
    // tests pass true and find one.
    EXPECT_EQ(findIn<QPushButton>(dialog(), QStringLiteral("btnCancelarLoading")), nullptr);
    shot(&host, QStringLiteral("loading"));
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->value, 42);
    // Checked with no settle() after done: the dialog must already be gone when the caller
    // receives the result.
    EXPECT_EQ(top(), nullptr);
}

TEST_F(LoadingDialogTest, AFailureClosesTheDialogAndReachesTheCallerUnchanged)
{
    auto out = startTask(LoadingDialog::inProgress<void>(&host, QStringLiteral("Enviando..."),
                                                         [](LoadingDialogController&) -> QCoro::Task<void> {
                                                             throw AppException(QStringLiteral("Servidor indisponível."));
                                                             // Never reached, but it makes the lambda a
                                                             // coroutine. Without it the throw would leave the
                                                             // call itself instead of being kept in the returned
                                                             // task.
                                                             co_return;
                                                         }));
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(top(), nullptr);
    ASSERT_TRUE(out->error);
    try {
        std::rethrow_exception(out->error);
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Servidor indisponível."));
    }
}

TEST_F(LoadingDialogTest, EscapeAndATapOutsideLeaveItOpen)
{
    Gatekeeper gate;
    auto out = startTask(LoadingDialog::inProgress<void>(&host, QStringLiteral("Aguarde..."),
                                                         [&](LoadingDialogController&) -> QCoro::Task<void> {
                                                             co_await qCoro(&gate, &Gatekeeper::released);
                                                         }));
    LoadingDialog* d = dialog();
    d->tapOutside();
    QTest::keyClick(d, Qt::Key_Escape);
    // Gives any close that the tap or the key might have queued a chance to happen before the
    // check.
    settle();
    EXPECT_EQ(top(), d);
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
}

TEST_F(LoadingDialogTest, CancelTellsTheCallbackAtOnceAndFailsTheNextReport)
{
    Gatekeeper gate;
    int callbacks = 0;
    bool secondReportFailed = false;
    auto out = startTask(LoadingDialog::inProgress<void>(
        &host, QStringLiteral("Aguardando o terminal..."),
        [&](LoadingDialogController& c) -> QCoro::Task<void> {
            c.setOnCancel([&] { ++callbacks; });
            // The same gate is awaited twice. The first release comes after the cancel clicks, the
            // second after the operation has withdrawn the cancellation and reported again.
            co_await qCoro(&gate, &Gatekeeper::released);
            try {
                c.setMessage(QStringLiteral("Processando..."));
            } catch (const LoadingDialogCancelException&) {
                secondReportFailed = true;
            }
            // The terminal did not take the cancellation: go on.
            c.setCancel(false);
            c.setMessage(QStringLiteral("Concluindo..."));
            co_await qCoro(&gate, &Gatekeeper::released);
            // Cancelling from inside the operation works like the button: the next setMessage
            // throws, and as nothing catches it here it ends the task with that exception.
            c.setCancel(true);
            c.setMessage(QStringLiteral("nunca"));
        },
        true));
    auto* cancel = findIn<QPushButton>(dialog(), QStringLiteral("btnCancelarLoading"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    cancel->click();  // a second press changes nothing
    EXPECT_EQ(dialog()->messageShown(), QStringLiteral("Cancelando, aguarde..."));
    // No events are processed since the click, and the operation is still parked at the gate, so
    // the callback must have run within click() itself.
    EXPECT_EQ(callbacks, 1);
    shot(&host, QStringLiteral("loading_cancelling"));
    gate.release();
    settle();
    EXPECT_TRUE(secondReportFailed);
    EXPECT_EQ(dialog()->messageShown(), QStringLiteral("Concluindo..."));
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_TRUE(out->error);
    try {
        std::rethrow_exception(out->error);
    } catch (const LoadingDialogCancelException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ação cancelada pelo usuário."));
    }
}

TEST_F(LoadingDialogTest, BlockingWorkRunsOffTheUiThreadAndCanBeCancelled)
{
    std::atomic<bool> mayFinish{false};
    QThread* worker = nullptr;
    auto out = startTask(LoadingDialog::inBackground<int>(
        &host, QStringLiteral("Gerando backup..."),
        [&](LoadingDialogController& c) {
            // Stored before the message is set. The test waits to see that message before it reads
            // the pointer, so this order has to stay.
            worker = QThread::currentThread();
            c.setMessage(QStringLiteral("Copiando arquivos..."));
            while (!mayFinish.load()) QThread::msleep(1);
            c.setMessage(QStringLiteral("Compactando..."));  // throws once cancelled
            return 7;
        },
        true));
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->messageShown() == QStringLiteral("Copiando arquivos..."); }));
    EXPECT_NE(worker, QThread::currentThread());
    findIn<QPushButton>(dialog(), QStringLiteral("btnCancelarLoading"))->click();
    // Set only after the click, so the worker's next setMessage finds the cancellation in place
    // and the return of 7 is never reached.
    mayFinish = true;
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_FALSE(out->value.has_value());
    EXPECT_THROW(std::rethrow_exception(out->error), LoadingDialogCancelException);
    EXPECT_EQ(top(), nullptr);
}

#include "loading_dialog_test.moc"

// The panel's shadow is the layer's own paint: a blur effect on the panel would blur the whole
// panel again on every frame of the spinner inside it.
TEST_F(LoadingDialogTest, ThePanelCastsAPaintedShadowAndTakesNoBlurEffect)
{
    host.resize(400, 480);
    Gatekeeper gate;
    auto out = startTask(LoadingDialog::inProgress<int>(&host, QStringLiteral("Salvando..."),
                                                        [&](LoadingDialogController&) -> QCoro::Task<int> {
                                                            co_await qCoro(&gate, &Gatekeeper::released);
                                                            co_return 1;
                                                        }));
    ASSERT_NE(dialog(), nullptr);
    QCoreApplication::processEvents();
    QFrame* painel = dialog()->panel();
    EXPECT_EQ(painel->graphicsEffect(), nullptr);
    for (QWidget* w : painel->findChildren<QWidget*>()) EXPECT_EQ(w->graphicsEffect(), nullptr) << w->objectName().toStdString();
    shot(&host, QStringLiteral("loading_sombra"));
    const QImage img = host.window()->grab().toImage();
    // Used directly as image coordinates, which holds only while the panel's parent starts at the
    // window's top left corner and the grab has one image pixel per widget pixel.
    const QRect r = painel->geometry();
    const int x = r.center().x();
    const auto cinza = [&](int y) { return qGray(img.pixel(x, y)); };
    // Under the barrier, just below the panel is darker than further away; far away only the barrier.
    EXPECT_LT(cinza(r.bottom() + 4), cinza(r.bottom() + 30));
    // Equal greys at 60 and 90 pixels below the panel mean that the shadow has faded out by 60.
    // The window must be tall enough to hold the farthest sample.
    EXPECT_EQ(cinza(r.bottom() + 60), cinza(r.bottom() + 90));
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
}
