/*
 * Wraps a line edit with a label, an error line and buttons laid inside its ends. A user's edit
 * passes through the formatters first and then reaches one last slot, which compares the text with
 * lastEdited_ and reports only real changes through userEdited() and changed(). Subclasses supply
 * the check that validate() runs. Installing formatters must go through setFormatters(), which
 * puts the reporting slot behind them again.
 */
#include "shared/components/form/line_edit_form_field.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"

namespace {
// Side of the square buttons and their gap to the line edit's outer edge, in pixels.
constexpr int kButtonSize = 32;
constexpr int kButtonInset = 4;
}  // namespace

LineEditFormField::LineEditFormField(const QString& label, QLineEdit* edit, QWidget* parent)
    : FormField(parent), edit_(edit ? edit : new QLineEdit)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    label_ = new QLabel(label);
    label_->setProperty("role", "fieldLabel");
    col->addWidget(label_);
    edit_->setMinimumHeight(44);
    // The layout makes the line edit a child of this field, a caller's own one included.
    col->addWidget(edit_);
    error_ = new QLabel;
    error_->setProperty("role", "fieldError");
    error_->setWordWrap(true);
    error_->hide();
    col->addWidget(error_);
    label_->setBuddy(edit_);
    edit_->installEventFilter(this);
    lastEdited_ = edit_->text();
    // Text set by code is the start of the next edit; during an edit the formatters' own
    // writes are not.
    connect(edit_, &QLineEdit::textEdited, this, [this] { editing_ = true; });
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        if (!editing_) lastEdited_ = edit_->text();
    });
    connectEdited();
}

void LineEditFormField::connectEdited()
{
    // A connection left in place would run ahead of newly installed formatters and report
    // unfiltered text.
    if (editedConnection_) disconnect(editedConnection_);
    // Behind every formatter, so the text read here is already the filtered one; an edit the
    // formatters refused leaves the text as it was and reports nothing.
    editedConnection_ = connect(edit_, &QLineEdit::textEdited, this, [this] {
        // Lowered before the handlers run, so that text they set counts as the start of the next
        // edit.
        editing_ = false;
        const QString now = edit_->text();
        if (now == lastEdited_) return;
        lastEdited_ = now;
        // The subclass hears of the edit before changed(), which may set off a validation.
        userEdited(now);
        emit changed();
    });
}

void LineEditFormField::setFormatters(utilvano::LineEditFormatter::Formatters formatters)
{
    utilvano::LineEditFormatter::install(edit_, std::move(formatters));
    connectEdited();
}

void LineEditFormField::userEdited(const QString&) {}

QString LineEditFormField::text() const { return edit_->text(); }
QString LineEditFormField::labelText() const { return label_->text(); }
void LineEditFormField::setLabel(const QString& label) { label_->setText(label); }

bool LineEditFormField::validate()
{
    // A field without a check is valid.
    const std::optional<QString> message = check_ ? check_(edit_->text()) : std::nullopt;
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
    // Re-reading the style costs more than the check: only when the look changes.
    if (edit_->property("error").toBool() != message.has_value()) {
        edit_->setProperty("error", message.has_value());
        AppTheme::repolish(edit_);
    }
    return !message;
}

void LineEditFormField::clearError()
{
    error_->clear();
    error_->hide();
    if (edit_->property("error").toBool()) {
        edit_->setProperty("error", false);
        AppTheme::repolish(edit_);
    }
}

std::optional<QString> LineEditFormField::errorText() const
{
    // The hidden state of the error label stands for "no error"; there is no separate flag.
    return error_->isHidden() ? std::nullopt : std::optional<QString>(error_->text());
}

void LineEditFormField::setEndSpace(int start, int end)
{
    // These are minimum margins; buttons that need more room widen them.
    startSpace_ = start;
    endSpace_ = end;
    placeButtons();
}

QToolButton* LineEditFormField::addButton(End end, const QIcon& icon, const QString& key, const QString& tooltip)
{
    auto* b = new QToolButton(edit_);
    b->setObjectName(key);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setIcon(icon);
    b->setIconSize({22, 22});
    b->setFixedSize(kButtonSize, kButtonSize);
    b->setAutoRaise(true);
    // Pressing the button leaves the keyboard focus where it is, so typing can go on.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; background: transparent; }"
                                    "QToolButton:hover { background: rgba(0,0,0,18); }"));
    (end == End::start ? startButtons_ : endButtons_) << b;
    placeButtons();
    return b;
}

void LineEditFormField::placeButtons()
{
    // In a line edit 44 high the buttons sit at y = (44 - 32) / 2 = 6.
    const int y = (edit_->height() - kButtonSize) / 2;
    int x = kButtonInset;
    for (QToolButton* b : std::as_const(startButtons_)) {
        b->move(x, y);
        x += kButtonSize;
    }
    int right = edit_->width() - kButtonInset;
    // Walked from the last button, so the one added last is rightmost. At width 300 two buttons
    // land at 264 and 232, and the room kept for them is 300 - 232 = 68.
    for (auto it = endButtons_.crbegin(); it != endButtons_.crend(); ++it) {
        right -= kButtonSize;
        (*it)->move(right, y);
    }
    const int startRoom = std::max(startSpace_, startButtons_.isEmpty() ? 0 : x);
    const int endRoom = std::max(endSpace_, endButtons_.isEmpty() ? 0 : edit_->width() - right);
    // The margins keep the text from running under the buttons.
    edit_->setTextMargins(startRoom, 0, endRoom, 0);
}

bool LineEditFormField::eventFilter(QObject* watched, QEvent* event)
{
    // The buttons have no layout, so each resize must place them again; the event then goes on to
    // the line edit.
    if (watched == edit_ && event->type() == QEvent::Resize) placeButtons();
    return FormField::eventFilter(watched, event);
}
