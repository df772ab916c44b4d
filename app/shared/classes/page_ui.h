#pragma once

#include <exception>
#include <functional>

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

// What a controller asks of its page, so that it never touches a widget or the root view: a
// question, an error, an operation behind the progress dialog, and leaving the page. Blocking
// work inside an operation goes through Background::run. A page gives its controller a PageUi
// (shared/components/page_ui_widget.h); a test gives one of its own.
class IPageUi {
public:
    virtual ~IPageUi() = default;
    virtual QCoro::Task<bool> confirm(const QString& title, const QString& message) = 0;
    virtual QCoro::Task<void> showError(std::exception_ptr error) = 0;
    // Runs `operation` behind the modal progress dialog showing `message`; its error goes on to
    // the caller once the dialog has closed.
    virtual QCoro::Task<void> inProgress(const QString& message, std::function<QCoro::Task<void>()> operation) = 0;
    // Closes the page, handing `result` to whoever opened it.
    virtual void close(const QVariant& result = {}) = 0;
};
