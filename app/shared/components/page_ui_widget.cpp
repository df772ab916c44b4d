/*
 * Runs a page's questions, error messages and progress waits through the shared dialogs and awaits
 * their answers. The page is held by a QPointer, so after its destruction the dialogs get a null
 * context and closing does nothing.
 */
#include "shared/components/page_ui_widget.h"

#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/module/router.h"

QCoro::Task<bool> PageUiWidget::confirm(const QString& title, const QString& message)
{
    QCoro::Task<bool> asking = ConfirmDialog::confirm(page_.data(), title, message);
    const bool yes = co_await std::move(asking);
    co_return yes;
}

QCoro::Task<void> PageUiWidget::showError(std::exception_ptr error)
{
    QCoro::Task<void> showing = ErrorDialog::show(page_.data(), error);
    co_await std::move(showing);
}

QCoro::Task<void> PageUiWidget::inProgress(const QString& message, std::function<QCoro::Task<void>()> operation)
{
    std::function<QCoro::Task<void>(LoadingDialogController&)> op = [operation](LoadingDialogController&) {
        return operation();
    };
    QCoro::Task<void> running = LoadingDialog::inProgress<void>(page_.data(), message, op);
    co_await std::move(running);
}

void PageUiWidget::close(const QVariant& result)
{
    if (!page_) return;
    Router* router = Router::of(page_.data());
    // With another page above this one nothing is popped: pop is told no page, so the check keeps
    // it from acting on a different one.
    if (router && router->currentPage() == page_.data()) router->pop(result);
}
