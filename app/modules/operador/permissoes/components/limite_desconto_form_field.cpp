/*
 * Implements a percentage input whose only state is the text in the line edit. Formatters restrict
 * what can be typed, mensagem() judges the text for the form, and save() converts it and hands the
 * number to the callback given at construction. The number is parsed afresh in both places and is
 * not kept.
 */
#include "modules/operador/permissoes/components/limite_desconto_form_field.h"

#include <stdexcept>

#include <QLabel>
#include <QLineEdit>

#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {
const QString kRotuloLimite = QStringLiteral("Limite de desconto permitido ao usuário.");
}  // namespace

LimiteDescontoFormField::LimiteDescontoFormField(double inicial, std::function<void(double)> onSaved, QWidget* parent)
    : LineEditFormField(kRotuloLimite, nullptr, parent), onSaved_(std::move(onSaved))
{
    edit()->setObjectName(QStringLiteral("limiteDesconto"));
    edit()->setAccessibleName(kRotuloLimite);
    edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit()->setText(DoubleExtension::numberFormat(inicial, 2));
    setFormatters({utilvano::InputMasked::digitsAndComma(), utilvano::InputMasked::decimal(2)});
    prefixo_ = new QLabel(QStringLiteral("%"), edit());
    prefixo_->setObjectName(QStringLiteral("prefixo"));
    // The label lies on top of the line edit, so without this a click on the sign would not reach
    // the field.
    prefixo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    prefixo_->move(12, 0);
    prefixo_->setFixedHeight(44);
    setEndSpace(28, 0);
    setCheck([](const QString& text) { return mensagem(text); });
}

std::optional<QString> LimiteDescontoFormField::mensagem(const QString& text)
{
    if (text.trimmed().isEmpty()) return std::nullopt;
    const utilvano::DoubleValidator numero;
    if (numero.hasError(text)) return numero.getMessage();
    double valor = 0;
    // Text may pass the validator and still fail to convert; both cases give the same message
    // instead of letting the exception out into the form.
    try {
        valor = StringExtension::convertToDouble(text);
    } catch (const std::exception&) {
        return numero.getMessage();
    }
    // The limit is inclusive: a parsed 100 is accepted and 100.01 is refused.
    if (valor > 100) return QStringLiteral("O valor deve ser menor ou igual a 100");
    return std::nullopt;
}

void LimiteDescontoFormField::setHabilitado(bool habilitado)
{
    edit()->setEnabled(habilitado);
    prefixo_->setEnabled(habilitado);
}

void LimiteDescontoFormField::save()
{
    if (!onSaved_) return;
    const QString t = text();
    // Blank text is accepted by mensagem() without being parsed, so it is mapped to 0 here as
    // well. Other text is converted without a try, so it must have passed the check first.
    onSaved_(t.trimmed().isEmpty() ? 0.0 : StringExtension::convertToDouble(t));
}
