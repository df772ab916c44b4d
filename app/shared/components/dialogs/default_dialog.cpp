/*
 * Lays out a general dialog on the panel that ModalRoute provides: an optional title line, the
 * content in a scroll area and a bar of action buttons. The constructor builds the fixed part
 * once, while redraw rebuilds the bar from options_.actions and can run again later.
 * actionWidgets_ holds the current bar's widgets, which keyPressEvent consults through
 * actionHasFocus to leave Enter to a focused button. beforeLayout fits the scroll area's height to
 * its content within the parent widget.
 */
#include "shared/components/dialogs/default_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

DialogAction DialogAction::text(const QString& label, std::function<void(DefaultDialog&)> onPressed, const QString& key)
{
    return {[label, onPressed, key](DefaultDialog& dialog) -> QWidget* {
        auto* b = new QPushButton(label.toUpper());
        b->setProperty("variant", "text");
        b->setCursor(Qt::PointingHandCursor);
        // With auto default on, a focused button answers to Enter as well as Space; keyPressEvent
        // counts on this when it leaves Enter alone.
        b->setAutoDefault(true);
        if (!key.isEmpty()) b->setObjectName(key);
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, onPressed] {
            if (onPressed) onPressed(dialog);
        });
        return b;
    }};
}

DefaultDialog::DefaultDialog(QWidget* context, QWidget* content, Options options)
    : ModalRoute(context), options_(std::move(options)), content_(content)
{
    if (!options_.key.isEmpty()) setObjectName(options_.key);
    if (options_.title.isEmpty()) setAccessibleName(QStringLiteral("Alerta"));
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    panelLayout_ = col;

    // Title line.
    QWidget* titleLine = nullptr;
    if (!options_.title.isEmpty() || options_.titleIcon || !options_.titleActions.isEmpty()) {
        titleLine = new QWidget;
        auto* row = new QHBoxLayout(titleLine);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        if (options_.titleIcon) row->addWidget(options_.titleIcon);
        if (!options_.title.isEmpty()) {
            auto* t = new QLabel(options_.title);
            t->setObjectName(QStringLiteral("dialogTitle"));
            t->setWordWrap(true);
            row->addWidget(t, 1);
        }
        for (QWidget* a : options_.titleActions) row->addWidget(a);
    }
    content_->setParent(nullptr);
    if (auto* label = qobject_cast<QLabel*>(content_); label && label->objectName().isEmpty())
        label->setObjectName(QStringLiteral("dialogContent"));

    auto* body = new QWidget;
    auto* bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(24, titleLine ? 24 : 20, 24, 24);
    bodyCol->setSpacing(20);
    if (titleLine) bodyCol->addWidget(titleLine);
    // When scrollable is set, title and content scroll together; otherwise the title stays in
    // place and only the content scrolls. scrolled_ remembers which widget beforeLayout must
    // measure.
    if (options_.scrollable) {
        bodyCol->addWidget(content_, 1);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(body);
        scroll_ = scroll;
        scrolled_ = body;
        // The scroll area takes the natural size of what it holds until the window is too small.
        scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        col->addWidget(scroll, 1);
    } else {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content_);
        scroll_ = scroll;
        scrolled_ = content_;
        scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        bodyCol->addWidget(scroll, 1);
        col->addWidget(body, 1);
    }
    // An explicit width wins; without one the panel gets 560, unless willHaveIntrinsicsWidth is
    // set and no width is imposed here.
    if (options_.width) setPanelWidth(*options_.width);
    else if (!options_.willHaveIntrinsicsWidth) setPanelWidth(560);
    redraw();
}

void DefaultDialog::redraw()
{
    // The cancel action is put into options_.actions itself, so without the flag every redraw
    // would add another one.
    if (options_.showCancelButton && !cancelAdded_) {
        const QString label = options_.textCancelButton.isEmpty() ? QStringLiteral("cancelar") : options_.textCancelButton;
        options_.actions.prepend(DialogAction::text(label, [](DefaultDialog& d) { d.dismiss(); }));
        cancelAdded_ = true;
    }
    // A redraw may start from a click on one of the old buttons, so the bar is hidden at once but
    // deleted only after control returns to the event loop.
    if (buttonBar_) {
        buttonBar_->hide();
        buttonBar_->deleteLater();
    }
    actionWidgets_.clear();
    buttonBar_ = new QWidget;
    buttonBar_->setObjectName(QStringLiteral("dialogButtonBar"));
    QBoxLayout* bar = options_.forceActionsInline ? static_cast<QBoxLayout*>(new QVBoxLayout(buttonBar_))
                                                  : new QHBoxLayout(buttonBar_);
    bar->setContentsMargins(16, 0, 16, 12);
    bar->setSpacing(8);
    // A stretch before the buttons pushes them right, and a second one after them for AlignHCenter
    // centres them.
    if (!options_.forceActionsInline && !(options_.actionsAlignment & Qt::AlignLeft)) bar->addStretch();
    for (const DialogAction& a : options_.actions) {
        QWidget* w = a.builder(*this);
        actionWidgets_ << w;
        if (options_.forceActionsInline) bar->addWidget(w, 0, Qt::AlignRight);
        else bar->addWidget(w);
    }
    if (!options_.forceActionsInline && (options_.actionsAlignment & Qt::AlignHCenter)) bar->addStretch();
    if (options_.actions.isEmpty()) buttonBar_->setFixedHeight(0);
    panelLayout_->addWidget(buttonBar_);
}

bool DefaultDialog::actionHasFocus() const
{
    // The window's focus child, also while the window is not the active one.
    const QWidget* f = window()->focusWidget();
    for (const QWidget* w : actionWidgets_)
        if (f && (f == w || w->isAncestorOf(f))) return true;
    return false;
}

void DefaultDialog::showEvent(QShowEvent* event)
{
    ModalRoute::showEvent(event);
    // Focus on the dialog itself keeps it off the buttons, which is what lets Enter confirm in
    // keyPressEvent.
    if (options_.isConfirmation || options_.requestFocus) setFocus();
}

void DefaultDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!options_.actions.isEmpty()) {
        // With actions present, onKey takes over: each key that gets here is accepted, even one
        // withheld from onKey because an action has focus, so ModalRoute::keyPressEvent does not
        // see it.
        if (options_.onKey) {
            if (!actionHasFocus()) options_.onKey(event);
            event->accept();
            return;
        }
        if (enter && !closing_ && options_.isConfirmation && !actionHasFocus()) {
            // Set before closing so that a repeated Enter cannot confirm twice.
            closing_ = true;
            clearFocus();
            closeWith(true);
            event->accept();
            return;
        }
    }
    ModalRoute::keyPressEvent(event);
}

void DefaultDialog::beforeLayout()
{
    // The scrolling part is as tall as what it holds until the window is too small for it.
    if (!scroll_ || !parentWidget()) return;
    if (QLayout* l = scrolled_->layout()) l->invalidate();
    // In a parent 600 high the limit is 600 - 48 - 90 = 462: content of 300 gets 300, content of
    // 700 gets 462 and scrolls. A parent of 200 would give 62, so the floor of 80 applies.
    const int limit = qMax(80, parentWidget()->height() - 48 - 90);
    scroll_->setMinimumHeight(qMin(scrolled_->sizeHint().height(), limit));
}
