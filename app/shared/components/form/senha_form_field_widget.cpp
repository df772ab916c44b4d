/*
 * Edits a password in one line edit and can cover it with a second one that shows fixed asterisks.
 * options_ holds the obscured and placeholder flags; setObscured and setPlaceholder change them
 * and call refresh, which turns them into echo mode, visibility, focus proxy and toggle icon. The
 * check reads the line edit on screen, while save reads the real one.
 */
#include "shared/components/form/senha_form_field_widget.h"

#include <QEvent>
#include <QLineEdit>
#include <QToolButton>

#include "shared/components/default_styles.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/validators/input_validator.h"

namespace {
const QColor kSenhaIconColor(0x61, 0x61, 0x61);
const QString kAsterisks = QStringLiteral("********");
}  // namespace

SenhaFormFieldWidget::SenhaFormFieldWidget(Options options, QWidget* parent)
    : LineEditFormField(DefaultStyles::inputLabel(options.label.isEmpty() ? QStringLiteral("Senha") : options.label,
                                                  options.required),
                        options.edit, parent),
      options_(std::move(options))
{
    QLineEdit* e = edit();
    if (e->objectName().isEmpty()) e->setObjectName(QStringLiteral("Senha"));
    // A maxLength of 0 leaves the line edit's own limit in place.
    if (options_.maxLength > 0) e->setMaxLength(options_.maxLength);
    if (!options_.inputFormatters.isEmpty()) setFormatters(options_.inputFormatters);
    if (options_.onSubmitted) connect(e, &QLineEdit::returnPressed, this, [this] { options_.onSubmitted(); });
    setEnabled(options_.enabled);

    // The asterisks lie over the caller's line edit, so its text is neither shown nor touched.
    placeholderEdit_ = new QLineEdit(kAsterisks, e);
    placeholderEdit_->setObjectName(QStringLiteral("Senha placeholder"));
    placeholderEdit_->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    placeholderEdit_->setEchoMode(QLineEdit::Normal);
    placeholderEdit_->hide();
    // textEdited fires for the user's edits only, so the setText in setPlaceholder does not run
    // onChanged.
    connect(placeholderEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (options_.onChanged) options_.onChanged(text);
        emit changed();
    });
    if (options_.onSubmitted)
        connect(placeholderEdit_, &QLineEdit::returnPressed, this, [this] { options_.onSubmitted(); });

    const Check custom = options_.validator;
    const bool required = options_.required;
    // The argument is ignored, and the line edit on screen is looked up at each check, so a later
    // setPlaceholder counts. In placeholder mode the eight asterisks satisfy the required check
    // even if the real text is empty.
    setCheck([this, custom, required](const QString&) -> std::optional<QString> {
        const QString shown = shownEdit()->text();
        if (custom) return custom(shown);
        return required ? utilvano::InputValidator::required(shown) : std::nullopt;
    });

    if (options_.showToggle) {
        toggle_ = addButton(End::end, QIcon(), QStringLiteral("Btn senha"), QString());
        connect(toggle_, &QToolButton::clicked, this, [this] {
            if (options_.onToggle) options_.onToggle();
        });
    }
    setEndSpace(0, 30);
    // Has to come after placeholderEdit_ is made, which refresh uses without a check. It also
    // gives the toggle its first icon and tooltip.
    refresh();
}

QLineEdit* SenhaFormFieldWidget::shownEdit() const { return options_.placeholder ? placeholderEdit_ : edit(); }

void SenhaFormFieldWidget::setObscured(bool obscured)
{
    options_.obscured = obscured;
    refresh();
}

void SenhaFormFieldWidget::setPlaceholder(bool placeholder)
{
    // Read before the flag changes, because shownEdit() then names the other line edit.
    const bool focused = shownEdit()->hasFocus();
    options_.placeholder = placeholder;
    // Each switch starts again from the plain asterisks and drops what was typed over them.
    placeholderEdit_->setText(kAsterisks);
    refresh();
    // Only after refresh: until the focus proxy is updated, focus given to the real line edit
    // would still go to the asterisks.
    if (focused) shownEdit()->setFocus();
}

void SenhaFormFieldWidget::refresh()
{
    QLineEdit* e = edit();
    const bool hidden = !options_.showToggle || options_.obscured;
    e->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    placeholderEdit_->setGeometry(e->rect());
    placeholderEdit_->setTextMargins(e->textMargins());
    placeholderEdit_->setVisible(options_.placeholder);
    // Anything that focuses the real line edit, such as a form moving to its first error, reaches
    // the covering one while that is shown.
    e->setFocusProxy(options_.placeholder ? placeholderEdit_ : nullptr);
    if (toggle_) {
        // The covering line edit fills the whole area, so the button is put back on top.
        toggle_->raise();
        const bool obscured = options_.obscured;
        toggle_->setIcon(AppIcons::icon(obscured ? AppIcons::Kind::eye : AppIcons::Kind::eyeOff, kSenhaIconColor, 22));
        toggle_->setToolTip(obscured ? QStringLiteral("Mostrar") : QStringLiteral("Esconder"));
        toggle_->setAccessibleName(toggle_->toolTip());
    }
}

void SenhaFormFieldWidget::userEdited(const QString& text)
{
    if (options_.onChanged) options_.onChanged(text);
}

void SenhaFormFieldWidget::save()
{
    // Also in placeholder mode: the asterisks are only what is shown.
    if (options_.onSaved) options_.onSaved(edit()->text());
}

bool SenhaFormFieldWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool result = LineEditFormField::eventFilter(watched, event);
    // The covering line edit is in no layout and has to follow each resize by hand. The null check
    // is for events that arrive before the constructor has made it.
    if (watched == edit() && event->type() == QEvent::Resize && placeholderEdit_) {
        placeholderEdit_->setGeometry(edit()->rect());
        placeholderEdit_->setTextMargins(edit()->textMargins());
    }
    return result;
}
