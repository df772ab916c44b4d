#pragma once

#include <memory>

#include "shared/components/scaffolds/scaffold_form.h"

class CheckboxFormField;
class LimiteDescontoFormField;
class PermissoesController;

// "Restrições de acesso": five flags and the discount limit. The fields are made once the row
// is loaded, so they start from its values.
class PermissoesPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit PermissoesPage(std::shared_ptr<PermissoesController> controller, QWidget* parent = nullptr);

    CheckboxFormField* cancelamentos() const { return cancelamentos_; }
    CheckboxFormField* reimpressao() const { return reimpressao_; }
    CheckboxFormField* transferencia() const { return transferencia_; }
    CheckboxFormField* complemento() const { return complemento_; }
    CheckboxFormField* desconto() const { return desconto_; }
    LimiteDescontoFormField* limite() const { return limite_; }

private:
    void montar();

    std::shared_ptr<PermissoesController> controller_;
    CheckboxFormField* cancelamentos_ = nullptr;
    CheckboxFormField* reimpressao_ = nullptr;
    CheckboxFormField* transferencia_ = nullptr;
    CheckboxFormField* complemento_ = nullptr;
    CheckboxFormField* desconto_ = nullptr;
    LimiteDescontoFormField* limite_ = nullptr;
};
