/*
 * Keeps value_ and the text of the line edit in step, with a minus and a plus button laid over its
 * ends. Typing, the buttons, the arrow keys and setValue meet in the text: each change of it fires
 * textChanged, and updateValue reads the number back and runs onChanged. Once the field is built,
 * that is the one path that writes value_. refresh then derives whether the buttons show and are
 * enabled from value_, the text, the focus and the enabled state, so whatever changes one of these
 * has to end in refresh.
 */
#include "shared/components/form/numeric_up_down_form_field_widget.h"

#include <algorithm>
#include <stdexcept>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "shared/components/app_theme.h"
#include "shared/components/default_styles.h"
#include "shared/components/form/numeric_up_down_formatter.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/validators/input_validator.h"

namespace {
constexpr int kIconSize = 24;

QColor buttonColor()
{
    QColor c = AppTheme::secondary();
    c.setAlphaF(0.8f);
    return c;
}
}  // namespace

// The base class is built first and reads label, required and edit before `options` is moved into
// options_. In the body `options` is moved from, so only options_ may be used there.
NumericUpDownFormFieldWidget::NumericUpDownFormFieldWidget(Options options, QWidget* parent)
    : LineEditFormField(DefaultStyles::inputLabel(options.label, options.required), options.edit, parent),
      options_(std::move(options))
{
    QLineEdit* e = edit();
    if (options_.edit) value_ = parseValue(e->text()).value_or(0);
    if (options_.initialValue) {
        value_ = *options_.initialValue;
        e->setText(formatText(value_));
    }
    // Connected after the initial text is set, so showing initialValue does not run onChanged.
    connect(e, &QLineEdit::textChanged, this, [this] { updateValue(); });

    e->setAlignment(Qt::AlignCenter);
    e->setInputMethodHints(options_.minimo < 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    if (options_.font) e->setFont(*options_.font);
    if (options_.onSubmitted) connect(e, &QLineEdit::returnPressed, this, [this] { options_.onSubmitted(); });

    // The digits filter has to come first, because NumericUpDownFormatter refuses a text with a
    // "." in it. Typing 5 after "1.234" gives "1.2345", which the first filter cuts to "12345" and
    // the second lays out as "12.345".
    setFormatters(options_.inputFormatters.value_or(utilvano::LineEditFormatter::Formatters{
        std::make_shared<utilvano::AllowCharactersInputFormatter>(QStringLiteral("0123456789")),
        std::make_shared<NumericUpDownFormatter>(options_.minimo, options_.maximo)}));

    if (options_.validator) {
        setCheck(options_.validator);
    } else if (options_.required) {
        setCheck([](const QString& text) { return utilvano::InputValidator::required(text); });
    }

    decrease_ = addButton(End::start, AppIcons::icon(AppIcons::Kind::minus, buttonColor(), kIconSize),
                          QStringLiteral("Btn diminuir"), QStringLiteral("Diminuir"));
    increase_ = addButton(End::end, AppIcons::icon(AppIcons::Kind::add, buttonColor(), kIconSize),
                          QStringLiteral("Btn add"), QStringLiteral("Aumentar"));
    decrease_->setIconSize({kIconSize, kIconSize});
    increase_->setIconSize({kIconSize, kIconSize});
    connect(decrease_, &QToolButton::clicked, this, [this] { step(-options_.step); });
    connect(increase_, &QToolButton::clicked, this, [this] { step(options_.step); });
    setEndSpace(24, 24);
    setEnabled(options_.enabled);
    refresh();
}

std::optional<double> NumericUpDownFormFieldWidget::parseValue(const QString& text)
{
    if (text.isEmpty()) return 0.0;
    try {
        return StringExtension::convertToDouble(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

QString NumericUpDownFormFieldWidget::formatText(double v) const
{
    // Keeps as many decimals as the text shows now (none with the default filters).
    const QString current = edit()->text();
    const qsizetype comma = current.lastIndexOf(u',');
    // For "1,50" the comma is at index 1 of 4 characters, so 4 - 1 - 1 = 2 decimals are kept.
    const int decimals = comma < 0 ? 0 : int(current.size() - comma - 1);
    return DoubleExtension::numberFormat(v, decimals);
}

bool NumericUpDownFormFieldWidget::hasValue() const
{
    return options_.step == 0 || !edit()->text().isEmpty();
}

// Writes only the text; value_ follows through textChanged and updateValue. It therefore ends up
// as the number shown, rounded to the decimals of formatText, and not as the `v` passed in.
bool NumericUpDownFormFieldWidget::setValue(double v)
{
    // std::clamp requires minimo not to be above maximo.
    const double clamped = std::clamp(v, options_.minimo, options_.maximo);
    // An empty text counts as 0, so setValue(0) on an empty field leaves it empty and returns
    // false. With step 0 the text is written even when the number is the same.
    if (clamped == value_ && options_.step != 0) return false;
    QLineEdit* e = edit();
    const QString text = formatText(clamped);
    const int caret = e->cursorPosition();
    int base = caret;
    // `base` is the end of the selection opposite the caret. It has to be read now, since setText
    // drops the selection.
    if (e->hasSelectedText()) base = caret == e->selectionStart() ? e->selectionEnd() : e->selectionStart();
    // A sign that appears or goes away moves the selection with the digits.
    const int shift = (parseValue(text).value_or(0) < 0 ? 1 : 0) - (value_ < 0 ? 1 : 0);
    // updateValue runs inside this call and replaces value_, which is why `shift` was worked out
    // before it. From "0" to "-1" the shift is 1, and a caret at 1 moves to 2.
    e->setText(text);
    const int length = int(text.size());
    base = std::clamp(base + shift, 0, length);
    const int extent = std::clamp(caret + shift, 0, length);
    // The length is negative when the caret was at the left end, which selects backwards and puts
    // the caret on that side again.
    if (base == extent) e->setCursorPosition(extent);
    else e->setSelection(base, extent - base);
    refresh();
    emit changed();
    return true;
}

bool NumericUpDownFormFieldWidget::step(double by) { return setValue(value_ + by); }

// hasValue depends on the step, so the buttons may have to appear or go.
void NumericUpDownFormFieldWidget::setStep(double step)
{
    options_.step = step;
    refresh();
}

// A text that is no number leaves value_ as it was. onChanged runs only for a different number, so
// clearing a field that shows "0" does not call it.
void NumericUpDownFormFieldWidget::updateValue()
{
    const std::optional<double> parsed = parseValue(edit()->text());
    if (parsed && *parsed != value_) {
        value_ = *parsed;
        if (options_.onChanged) options_.onChanged(value_);
    }
    refresh();
}

void NumericUpDownFormFieldWidget::refresh()
{
    if (!decrease_) return;  // still being built
    const bool enabled = options_.enabled && isEnabled();
    const bool shown = edit()->hasFocus() || (hasValue() && enabled);
    decrease_->setVisible(shown);
    increase_->setVisible(shown);
    // At a bound only the button leading past it is disabled: with minimo 0 and value 0, minus is
    // off and plus stays on.
    decrease_->setEnabled(enabled && value_ > options_.minimo);
    increase_->setEnabled(enabled && value_ < options_.maximo);
}

void NumericUpDownFormFieldWidget::save()
{
    if (options_.onSaved) options_.onSaved(value_);
}

// Qt also sends EnabledChange when an ancestor is enabled or disabled, so the buttons follow a
// whole form being switched off.
void NumericUpDownFormFieldWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) refresh();
    LineEditFormField::changeEvent(event);
}

bool NumericUpDownFormFieldWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit()) {
        switch (event->type()) {
        case QEvent::FocusIn:
            refresh();
            // After the click that gave the focus has placed the caret.
            QTimer::singleShot(0, edit(), [e = edit()] {
                // The focus may have moved on before the timer fires. The line edit is the timer's
                // context, so nothing runs once it is destroyed.
                if (e->hasFocus()) e->selectAll();
            });
            break;
        case QEvent::FocusOut:
            refresh();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) break;
            // The release is consumed whether or not the press made a step.
            if (event->type() == QEvent::KeyRelease) return true;
            // A refused step (at a bound) lets the key go on to the form.
            return step(key->key() == Qt::Key_Up ? options_.step : -options_.step);
        }
        default:
            break;
        }
    }
    return LineEditFormField::eventFilter(watched, event);
}
