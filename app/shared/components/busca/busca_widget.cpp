/*
 * Draws a labelled, read-only line edit that acts as a button for a search, with an optional clear
 * button and an error line. Clicks and keys reach it through an event filter on the edit and end
 * in the owner's callbacks; the owner answers with setText, which in turn updates the clear
 * button. Validation judges the current text and marks the edit through its error property.
 */
#include "shared/components/busca/busca_widget.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/default_styles.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/validators/input_validator.h"

namespace {
// Text margin that keeps long names from running under the clear button: 20 px icon, 2 px padding
// on both sides and the 6 px gap left by placeClear.
constexpr int kClearRoom = 30;
}

BuscaWidget::BuscaWidget(Options options, QWidget* parent) : FormField(parent), options_(std::move(options))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    label_ = new QLabel(DefaultStyles::inputLabel(options_.label, options_.required), this);
    label_->setProperty("role", "fieldLabel");
    col->addWidget(label_);

    edit_ = new QLineEdit(this);
    edit_->setObjectName(options_.key.isEmpty() ? options_.label : options_.key);
    // Read-only: typing and pasting never change the text, only the owner does.
    edit_->setReadOnly(true);
    edit_->setMinimumHeight(44);
    edit_->setCursor(Qt::PointingHandCursor);
    edit_->setTextMargins(0, 0, kClearRoom, 0);
    edit_->installEventFilter(this);
    col->addWidget(edit_);
    label_->setBuddy(edit_);

    if (options_.onClear) {
        clear_ = new QToolButton(edit_);
        clear_->setObjectName(QStringLiteral("btnLimpar"));
        clear_->setToolTip(QStringLiteral("Limpar"));
        clear_->setIcon(AppIcons::icon(AppIcons::Kind::close, QColor(0x9E, 0x9E, 0x9E), 20));
        clear_->setIconSize(QSize(20, 20));
        clear_->setCursor(Qt::ArrowCursor);
        clear_->setAutoRaise(true);
        clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
        // A click only tells the owner; the text stays until the owner writes a new one.
        connect(clear_, &QToolButton::clicked, this, [this] {
            if (options_.onClear) options_.onClear();
        });
    }

    error_ = new QLabel(this);
    error_->setProperty("role", "fieldError");
    error_->setWordWrap(true);
    error_->hide();
    col->addWidget(error_);

    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (options_.onChanged) options_.onChanged(t);
        emit changed();
    });
    // textChanged also fires for setText, unlike textEdited, so the clear button follows what the
    // owner writes.
    connect(edit_, &QLineEdit::textChanged, this, [this] { updateClear(); });
    // Needs edit_ and error_, so it comes after both are built.
    setFieldEnabled(options_.enabled);
    updateClear();
}

QString BuscaWidget::labelText() const { return label_->text(); }
QString BuscaWidget::text() const { return edit_->text(); }

void BuscaWidget::setText(const QString& text)
{
    if (edit_->text() == text) return;
    edit_->setText(text);
    // Shows the start of a long name rather than its end.
    edit_->setCursorPosition(0);
}

void BuscaWidget::setFieldEnabled(bool enabled)
{
    options_.enabled = enabled;
    edit_->setEnabled(enabled);
    edit_->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!enabled) {
        // A disabled field never reports.
        error_->hide();
        edit_->setProperty("error", false);
        AppTheme::repolish(edit_);
    }
}

void BuscaWidget::setShowClear(std::optional<bool> show)
{
    options_.showClear = show;
    updateClear();
}

// isHidden gives the button's own flag; isVisible would also be false while the window is not
// shown yet.
bool BuscaWidget::clearShown() const { return clear_ && !clear_->isHidden(); }

void BuscaWidget::updateClear()
{
    if (!clear_) return;
    // An explicit showClear wins over the text: true shows the button on an empty field, false
    // hides it on a filled one.
    const bool visible = options_.showClear.value_or(!edit_->text().isEmpty());
    clear_->setVisible(visible);
    placeClear();
}

void BuscaWidget::placeClear()
{
    if (!clear_) return;
    const QSize s = clear_->sizeHint();
    // The button is a child of the edit outside its layout, so it is placed by hand again after a
    // resize. In a 200 x 44 edit, a 24 x 24 button lands at x 170, y 10.
    clear_->setGeometry(edit_->width() - s.width() - 6, (edit_->height() - s.height()) / 2, s.width(), s.height());
}

bool BuscaWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        switch (event->type()) {
        case QEvent::Resize:
            placeClear();
            break;
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            // A release outside the edit does not count, so a press can be cancelled by dragging
            // away.
            if (m->button() == Qt::LeftButton && options_.enabled && edit_->rect().contains(m->position().toPoint()) &&
                options_.onTap) {
                options_.onTap();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space) &&
                options_.enabled && options_.onTap) {
                options_.onTap();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return FormField::eventFilter(watched, event);
}

bool BuscaWidget::validate()
{
    std::optional<QString> message;
    // A disabled field passes unchecked. A custom validator takes the place of the required check,
    // so it has to reject empty text itself.
    if (options_.enabled) {
        if (options_.validator) message = options_.validator(edit_->text());
        else message = utilvano::InputValidator({}, options_.required).validate(edit_->text());
    }
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
    edit_->setProperty("error", message.has_value());
    AppTheme::repolish(edit_);
    return !message;
}

std::optional<QString> BuscaWidget::errorText() const
{
    return error_->isHidden() ? std::nullopt : std::optional<QString>(error_->text());
}
