#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class QLabel;

// The text of a message dialog, as every one of them shows it.
QLabel* dialogTextLabel(const QString& text);

// The one-call message dialogs. Each shows itself over the window of `context` and completes
// when it closes.
class ConfirmDialog {
public:
    static QCoro::Task<bool> confirm(QWidget* context, const QString& title, const QString& text,
                                     const QString& textConfirmButton = QString(),
                                     const QString& textCancelButton = QString());
    static QCoro::Task<bool> ok(QWidget* context, const QString& message, const QString& title = QString());
};

class InfoDialog {
public:
    static QCoro::Task<bool> ok(QWidget* context, const QString& message, const QString& title);
};

class SuccessDialog {
public:
    static QCoro::Task<void> ok(QWidget* context, const QString& message);
};

// "Ops!": the common display of a failure. The message loses its first "Exception: ", can be
// selected and copied; with a stack trace both go to the day's message log. It beeps when first
// shown and at every Enter, which never closes it.
class ErrorDialog : public DefaultDialog {
    Q_OBJECT
public:
    ErrorDialog(QWidget* context, const QString& message, const QString& stackTrace,
                std::optional<DialogAction> details = std::nullopt);
    static QCoro::Task<void> show(QWidget* context, const QString& message, const QString& stackTrace = QString(),
                                  std::optional<DialogAction> details = std::nullopt);
    // The text of a caught error and the trace of where it was caught.
    static QCoro::Task<void> show(QWidget* context, std::exception_ptr error);
    static QString textOf(std::exception_ptr error);
    static QString shownText(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool displayed_ = false;
};

class ObservationDialog {
public:
    // True when confirmed; nothing when cancelled or dismissed. A failure of `onSave` is shown
    // and the dialog stays open.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, const QString& message,
                                                 std::function<void(const QString&)> onSave, const QString& title);
};
