/*
 * Builds the cost and quantity fields used by both the item panel and the product registration,
 * and turns their text into numbers. Both fields take their rules from regras, so the same limits
 * hold on either form, and valor is the one conversion the forms read them with.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/entrada_manual_campos.h"

#include <QLineEdit>

#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/default_styles.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {

// Two commas are no number: "Formato inválido" before the bounds read it.
utilvano::InputValidator regras()
{
    // The fields start at zero and GreaterThanValidator refuses it, so each must be filled in
    // before the form passes.
    return utilvano::InputValidator({std::make_shared<utilvano::DoubleValidator>(), std::make_shared<utilvano::GreaterThanValidator>(0),
                                     std::make_shared<utilvano::ValorMaximoValidator>(EntradaManualCampos::kValorMaximo)},
                                    true);
}

}  // namespace

NumeroFormField* EntradaManualCampos::precoCusto(const QString& texto, std::function<void(const QString&)> onChanged)
{
    NumeroFormField::Options o;
    o.label = DefaultStyles::inputLabel(QStringLiteral("Preço de custo"), true);
    o.key = QStringLiteral("Preço de custo");
    o.prefix = QStringLiteral("R$");
    o.permitidos = QStringLiteral(",0123456789");
    o.mascara = {utilvano::InputMasked::currency(DoubleExtension::moneyWithoutSymbol(0).trimmed())};
    o.validator = regras();
    o.onChanged = std::move(onChanged);
    auto* f = new NumeroFormField(o);
    // An empty text is shown as zero money, the same text the mask is given above.
    f->setTextoSemEditar(texto.isEmpty() ? DoubleExtension::moneyWithoutSymbol(0).trimmed() : texto);
    return f;
}

NumericUpDownFormFieldWidget* EntradaManualCampos::quantidade(const QString& texto, std::function<void()> onChanged,
                                                               std::function<void()> onSubmitted)
{
    NumericUpDownFormFieldWidget::Options o;
    o.label = QStringLiteral("Quantidade");
    o.required = true;
    // The field may step from 1 down to 0, but regras still rejects 0 when the form is validated.
    o.minimo = 0;
    o.maximo = kValorMaximo;
    o.step = 1;
    const utilvano::InputValidator r = regras();
    o.validator = [r](const QString& t) { return r.validate(t); };
    // Calling an empty std::function throws, and the registration dialog passes one, hence the
    // check.
    o.onChanged = [onChanged = std::move(onChanged)](double) {
        if (onChanged) onChanged();
    };
    o.onSubmitted = std::move(onSubmitted);
    o.inputFormatters = utilvano::LineEditFormatter::Formatters{utilvano::InputMasked::digitsAndComma()};
    auto* f = new NumericUpDownFormFieldWidget(o);
    f->edit()->setObjectName(QStringLiteral("Quantidade"));
    f->edit()->setText(texto.isEmpty() ? QStringLiteral("0") : texto);
    return f;
}

double EntradaManualCampos::valor(const QString& texto) { return numeroDoTexto(texto); }
