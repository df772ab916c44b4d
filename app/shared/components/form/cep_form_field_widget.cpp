/*
 * Limits a line edit to a postal code, building on the base field's edit and validation cycle.
 * Typing passes through the mask before userEdited() reports it, while validate() runs the check
 * stored here and save() hands over the text as shown.
 */
#include "shared/components/form/cep_form_field_widget.h"

#include <QLineEdit>

#include "shared/components/default_styles.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/input_validator.h"

CepFormFieldWidget::CepFormFieldWidget(Options options, QWidget* parent)
    : LineEditFormField(DefaultStyles::inputLabel(QStringLiteral("CEP"), options.required), options.edit, parent),
      options_(std::move(options))
{
    QLineEdit* e = edit();
    e->setObjectName(QStringLiteral("Cep"));
    // Only the field's own line edit takes the start text; "12345678" shows as "12345-678".
    if (!options_.edit && !options_.text.isEmpty())
        e->setText(utilvano::MaskTextInputFormatterDefault::maskText(QStringLiteral("#####-###"), options_.text));
    e->setInputMethodHints(Qt::ImhDigitsOnly);
    setEnabled(options_.enabled);
    setFormatters({utilvano::InputMasked::cep()});

    const bool required = options_.required;
    auto invalid = std::make_shared<utilvano::CustomValidator>(
        [required](const utilvano::OptionalText& text) {
            const QString t = text.value_or(QString());
            if (t.isEmpty() && !required) return false;
            // The hyphen does not count: "12345-67" has seven digits and fails, and an empty
            // required field has none.
            return StringExtension::extractNumbers(t).size() < 8;
        },
        QStringLiteral("CEP inválido"));
    const utilvano::InputValidator validator({invalid}, required);
    setCheck([validator](const QString& text) { return validator.validate(text); });
}

void CepFormFieldWidget::userEdited(const QString& text)
{
    if (options_.onChanged) options_.onChanged(text);
}

void CepFormFieldWidget::save()
{
    if (options_.onSaved) options_.onSaved(edit()->text());
}
