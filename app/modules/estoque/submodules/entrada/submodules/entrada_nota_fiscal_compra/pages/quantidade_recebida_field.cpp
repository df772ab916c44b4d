/*
 * Gives the form a line edit for a received quantity, whose keystroke filter follows the number of
 * decimal places. Typing goes through userEdited, which hands the parsed number to the callback,
 * while mensagem judges the same text separately and returns the error to show. Both read the text
 * with the same converter.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/pages/quantidade_recebida_field.h"

#include <QLineEdit>

#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/text_input_formatter.h"
#include "utilvano/validators/validator.h"

namespace {
constexpr double kMaximo = 999999999999.0;
}  // namespace

QuantidadeRecebidaField::QuantidadeRecebidaField(std::function<void(double)> onEdit, QWidget* parent)
    : LineEditFormField(QStringLiteral("* Qtd. recebida"), nullptr, parent), onEdit_(std::move(onEdit))
{
    edit()->setObjectName(QStringLiteral("qtdRecebida"));
    edit()->setAccessibleName(QStringLiteral("Qtd. recebida"));
    edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setCheck([](const QString& text) { return mensagem(text); });
    // casas_ starts at -1, so this first call passes the equality guard and installs the
    // digits-only filter.
    setCasas(0);
}

void QuantidadeRecebidaField::setCasas(int casas)
{
    if (casas == casas_) return;
    casas_ = casas;
    if (casas <= 0)
        setFormatters({std::make_shared<utilvano::AllowCharactersInputFormatter>(QStringLiteral("0123456789"))});
    else
        setFormatters({utilvano::InputMasked::digitsAndComma(), utilvano::InputMasked::decimal(casas)});
}

void QuantidadeRecebidaField::setTexto(const QString& texto) { edit()->setText(texto); }

std::optional<QString> QuantidadeRecebidaField::mensagem(const QString& text)
{
    if (text.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    const utilvano::DoubleValidator numero;
    if (numero.hasError(text)) return numero.getMessage();
    double valor = 0;
    try {
        valor = StringExtension::convertToDouble(text);
    } catch (const std::exception&) {
        return numero.getMessage();
    }
    // Written as a negated comparison so that NaN, for which any comparison is false, is refused
    // too.
    if (!(valor > 0)) return QStringLiteral("Valor deve ser maior que zero");
    const utilvano::ValorMaximoValidator maximo(kMaximo);
    if (valor > kMaximo) return maximo.getMessage();
    return std::nullopt;
}

void QuantidadeRecebidaField::userEdited(const QString& text)
{
    LineEditFormField::userEdited(text);
    double valor = 0;
    if (!text.trimmed().isEmpty()) {
        try {
            valor = StringExtension::convertToDouble(text);
        } catch (const std::exception&) {
            // Text that can't be read yet reports nothing, so the listener keeps the last value it
            // got; blank text does report 0.
            return;
        }
    }
    if (onEdit_) onEdit_(valor);
}
