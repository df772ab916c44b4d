#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QFuture>
#include <QObject>
#include <qcoro/qcorotask.h>

#include "shared/classes/background.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/loading_dialog_cancel_exception.h"
#include "shared/stores/observable.h"

// What a long operation reports through. The operation learns of a cancellation at its next
// progress report, or at once through the cancel callback it registered. `setMessage` may be
// called from a worker thread; the text then reaches the dialog through the event loop.
class LoadingDialogController : public QObject {
    Q_OBJECT
public:
    explicit LoadingDialogController(const QString& message) : message(message) {}

    Observable<QString> message;
    void setMessage(const QString& text);
    void setCancel(bool value);
    bool cancelado() const { return cancelled_.load(); }
    // Runs on the UI thread when a cancellation is asked for; null clears it.
    void setOnCancel(std::function<void()> callback) { onCancel_ = std::move(callback); }

private:
    std::atomic<bool> cancelled_{false};
    std::function<void()> onCancel_;
};

// The modal progress dialog of one long operation; only its operation's end closes it.
class LoadingDialog : public ModalRoute {
    Q_OBJECT
public:
    LoadingDialog(QWidget* context, std::shared_ptr<LoadingDialogController> controller, bool cancelavel);
    ~LoadingDialog() override;
    QString messageShown() const;

    // Runs `operation` (a coroutine on the UI thread) behind the dialog and gives its result,
    // or fails with its error after the dialog has closed.
    template <typename T>
    static QCoro::Task<T> inProgress(QWidget* context, const QString& message,
                                     std::function<QCoro::Task<T>(LoadingDialogController&)> operation,
                                     bool cancelavel = false);
    // The same for blocking work, which runs on a worker thread.
    template <typename T>
    static QCoro::Task<T> inBackground(QWidget* context, const QString& message,
                                       std::function<T(LoadingDialogController&)> work, bool cancelavel = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    static LoadingDialog* open(QWidget* context, std::shared_ptr<LoadingDialogController> controller, bool cancelavel);
    std::shared_ptr<LoadingDialogController> controller_;
    class QLabel* label_;
    std::unique_ptr<Reaction<QString>> reaction_;
};

template <typename T>
QCoro::Task<T> LoadingDialog::inProgress(QWidget* context, const QString& message,
                                         std::function<QCoro::Task<T>(LoadingDialogController&)> operation,
                                         bool cancelavel)
{
    auto controller = std::make_shared<LoadingDialogController>(message);
    QPointer<LoadingDialog> dialog = open(context, controller, cancelavel);
    std::exception_ptr error;
    // Only its own dialog is closed, so an operation that left one of its dialogs open cannot
    // make this one stay forever.
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation(*controller);
            if (dialog) dialog->dismiss();
            co_return;
        } else {
            T result = co_await operation(*controller);
            if (dialog) dialog->dismiss();
            co_return result;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (dialog) dialog->dismiss();
    std::rethrow_exception(error);
}

template <typename T>
QCoro::Task<T> LoadingDialog::inBackground(QWidget* context, const QString& message,
                                           std::function<T(LoadingDialogController&)> work, bool cancelavel)
{
    std::function<QCoro::Task<T>(LoadingDialogController&)> operation =
        [work = std::move(work)](LoadingDialogController& c) -> QCoro::Task<T> {
            // The controller lives until the operation, and so the work, has ended.
            LoadingDialogController* controller = &c;
            auto job = [controller, work] { return work(*controller); };
            QCoro::Task<T> running = Background::run(job);
            if constexpr (std::is_void_v<T>) {
                co_await std::move(running);
            } else {
                T value = co_await std::move(running);
                co_return value;
            }
        };
    QCoro::Task<T> running = inProgress<T>(context, message, operation, cancelavel);
    co_return co_await std::move(running);
}
