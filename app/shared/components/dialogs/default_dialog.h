#pragma once

#include <functional>
#include <optional>

#include "shared/components/dialogs/modal_route.h"

class DefaultDialog;
class QBoxLayout;
class QPushButton;

// One button of a dialog. The builder draws it; the widget it returns is the one the dialog
// asks about the keyboard focus.
struct DialogAction {
    std::function<QWidget*(DefaultDialog& dialog)> builder;

    // A text button; `onPressed` gets the dialog to close it with a result.
    static DialogAction text(const QString& label, std::function<void(DefaultDialog&)> onPressed,
                             const QString& key = QString());
};

struct DefaultDialogOptions {
    QString title;
    QWidget* titleIcon = nullptr;
    QList<QWidget*> titleActions;
    QList<DialogAction> actions;
    Qt::Alignment actionsAlignment = Qt::AlignRight;
    bool showCancelButton = true;
    QString textCancelButton;
    bool isConfirmation = false;
    bool requestFocus = false;
    std::function<void(QKeyEvent*)> onKey;
    std::optional<int> width;
    bool willHaveIntrinsicsWidth = true;
    bool forceActionsInline = false;
    bool scrollable = true;
    QString key;
};

// The frame of every dialog: title line, content, button bar, rounded corners of radius 16.
class DefaultDialog : public ModalRoute {
    Q_OBJECT
public:
    using Options = DefaultDialogOptions;

    DefaultDialog(QWidget* context, QWidget* content, Options options);

    // Builds the button bar again (after the actions' state changed); the cancel button is
    // added once per dialog however often this runs.
    void redraw();
    QList<QWidget*> actionWidgets() const { return actionWidgets_; }
    bool closing() const { return closing_; }
    QWidget* content() const { return content_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool actionHasFocus() const;
    void beforeLayout() override;
    Options options_;

private:
    QWidget* content_;
    QWidget* buttonBar_ = nullptr;
    class QScrollArea* scroll_ = nullptr;
    QWidget* scrolled_ = nullptr;
    QBoxLayout* panelLayout_ = nullptr;
    QList<QWidget*> actionWidgets_;
    bool cancelAdded_ = false;
    bool closing_ = false;
};
