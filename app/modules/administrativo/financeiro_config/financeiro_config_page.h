#pragma once

#include <memory>

#include "shared/components/scaffolds/scaffold_form.h"

class FinanceiroConfigController;
class NumericUpDownFormFieldWidget;
class PercentualFormField;
class TipoJurosFormField;

// "Crediário": the charges for late store-credit receivables. The fields are built once the
// record is loaded, so they start from its values.
class FinanceiroConfigPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit FinanceiroConfigPage(std::shared_ptr<FinanceiroConfigController> controller, QWidget* parent = nullptr);

    TipoJurosFormField* tipoJurosField() const { return tipoJuros_; }
    PercentualFormField* jurosField() const { return juros_; }
    PercentualFormField* multaField() const { return multa_; }
    NumericUpDownFormFieldWidget* carenciaField() const { return carencia_; }

private:
    void preencher();

    std::shared_ptr<FinanceiroConfigController> controller_;
    TipoJurosFormField* tipoJuros_ = nullptr;
    PercentualFormField* juros_ = nullptr;
    PercentualFormField* multa_ = nullptr;
    NumericUpDownFormFieldWidget* carencia_ = nullptr;
};
