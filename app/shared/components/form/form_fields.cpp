/*
 * Runs a form's fields as one unit and provides a labelled text field for it. The group listens to
 * each added field, validates it again on change while autovalidation is on, and passes the change
 * on. save() does not validate, so callers run validate() first if only valid values may reach the
 * handlers.
 */
#include "shared/components/form/form_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"

void FormGroup::add(FormField* field)
{
    fields_ << field;
    connect(field, &FormField::changed, this, [this, field] {
        // Validating first lets listeners of the group's changed() see the field's current
        // message.
        if (autovalidate_) field->validate();
        emit changed();
    });
    // The pointer is only compared here, since the field is already being destroyed.
    connect(field, &QObject::destroyed, this, [this, field] { fields_.removeAll(field); });
}

bool FormGroup::validate()
{
    bool ok = true;
    // validate() stands before ok so that one failure does not short-circuit the rest and every
    // field shows its message.
    for (FormField* f : fields_) ok = f->validate() && ok;
    return ok;
}

void FormGroup::save()
{
    for (FormField* f : fields_) f->save();
}

TextFormField::TextFormField(Options options, QWidget* parent) : FormField(parent), options_(std::move(options))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    label_ = new QLabel(options_.validator.isRequired ? QStringLiteral("* ") + options_.label : options_.label);
    label_->setProperty("role", "fieldLabel");
    col->addWidget(label_);
    edit_ = new QLineEdit(options_.initialValue);
    edit_->setObjectName(options_.key.isEmpty() ? options_.label : options_.key);
    edit_->setPlaceholderText(options_.hint);
    edit_->setMinimumHeight(44);
    if (options_.maxLength > 0) edit_->setMaxLength(options_.maxLength);
    col->addWidget(edit_);
    error_ = new QLabel;
    error_->setProperty("role", "fieldError");
    error_->setWordWrap(true);
    error_->hide();
    col->addWidget(error_);
    label_->setBuddy(edit_);
    connect(edit_, &QLineEdit::textEdited, this, &FormField::changed);
}

QString TextFormField::labelText() const { return label_->text(); }
void TextFormField::setLabel(const QString& label)
{
    options_.label = label;
    label_->setText(options_.validator.isRequired ? QStringLiteral("* ") + label : label);
}
QString TextFormField::text() const { return edit_->text(); }
void TextFormField::setText(const QString& text) { edit_->setText(text); }

std::optional<QString> TextFormField::errorText() const
{
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false for a
    // message on a page not yet shown.
    return error_->isHidden() ? std::nullopt : std::optional<QString>(error_->text());
}

bool TextFormField::validate()
{
    const std::optional<QString> message = options_.validator.validate(edit_->text());
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
    edit_->setProperty("error", message.has_value());
    AppTheme::repolish(edit_);
    return !message;
}

void TextFormField::save()
{
    if (options_.onSaved) options_.onSaved(edit_->text());
}
