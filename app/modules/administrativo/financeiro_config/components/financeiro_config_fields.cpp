/*
 * Builds the two form fields of the financial settings: a choice of interest type and a percentage
 * entry. Each starts from an initial value, and save() converts what is on screen and passes it to
 * the callback given at construction. The form is expected to validate before saving, because the
 * upper limit is tested only in the check and not in save().
 */
#include "modules/administrativo/financeiro_config/components/financeiro_config_fields.h"

#include <stdexcept>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

TipoJurosFormField::TipoJurosFormField(EnumTipoJuros inicial, std::function<void(EnumTipoJuros)> onSaved, QWidget* parent)
    : FormField(parent), combo_(new QComboBox), onSaved_(std::move(onSaved))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("Tipo de juros"));
    label->setProperty("role", "fieldLabel");
    label->setBuddy(combo_);
    col->addWidget(label);
    combo_->setObjectName(QStringLiteral("Tipo de juros"));
    combo_->setAccessibleName(QStringLiteral("Tipo de juros"));
    combo_->setMinimumHeight(44);
    // The stored code travels as item data, so selection and reading depend on neither the
    // position nor the shown text.
    for (EnumTipoJuros t : TipoJuros::values()) combo_->addItem(TipoJuros::descricao(t), TipoJuros::value(t));
    combo_->setCurrentIndex(combo_->findData(TipoJuros::value(inicial)));
    col->addWidget(combo_);
    // Qt emits activated only for a user's choice, so setting the index from code does not report
    // a change.
    connect(combo_, &QComboBox::activated, this, [this] { emit changed(); });
}

EnumTipoJuros TipoJurosFormField::tipo() const
{
    // With nothing selected, currentData() is empty and toInt() gives 0, which is simples; an
    // unknown code falls back to the same type.
    return TipoJuros::getByValue(combo_->currentData().toInt()).value_or(EnumTipoJuros::simples);
}

void TipoJurosFormField::save()
{
    if (onSaved_) onSaved_(tipo());
}

PercentualFormField::PercentualFormField(const QString& label, double inicial, std::function<void(double)> onSaved,
                                         QWidget* parent)
    : LineEditFormField(label, nullptr, parent), onSaved_(std::move(onSaved))
{
    edit()->setObjectName(label);
    edit()->setAccessibleName(label);
    edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit()->setText(DoubleExtension::numberFormat(inicial, 2));
    setFormatters({utilvano::InputMasked::digitsAndComma(), utilvano::InputMasked::decimal(2)});
    // Being a child of the edit, the sign moves and is destroyed with it.
    prefixo_ = new QLabel(QStringLiteral("%"), edit());
    prefixo_->setObjectName(QStringLiteral("prefixo"));
    // Lets a click on the sign reach the edit below, so it still takes the focus.
    prefixo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    prefixo_->move(12, 0);
    prefixo_->setFixedHeight(44);
    setEndSpace(28, 0);
    // Returning no value means the text is accepted; otherwise the validator's message becomes the
    // error.
    setCheck([](const QString& text) -> std::optional<QString> {
        const utilvano::ValorMaximoValidator maximo(kValorMaximo);
        if (maximo.hasError(text)) return maximo.getMessage();
        return std::nullopt;
    });
}

double PercentualFormField::valorDe(const QString& text)
{
    // Blank text has to be handled before the conversion, so that clearing the field means 0 and
    // not an error.
    if (text.trimmed().isEmpty()) return 0.0;
    try {
        return StringExtension::convertToDouble(text);
    } catch (const std::invalid_argument&) {
        // Turns the converter's exception into the application's own type, with the offending text
        // in the message. For valid input, "1.234,50" gives 1234.5.
        throw AppException(QStringLiteral("Valor inválido: ") + text);
    }
}

void PercentualFormField::save()
{
    if (onSaved_) onSaved_(valorDe(text()));
}
