/*
 * Declares the password reset page, whose destructor is part of the flow because it tells the
 * controller that the page was left.
 */
#pragma once

#include <memory>

#include "shared/components/scaffolds/scaffold_form.h"

class RecuperarSenhaController;
class SenhaFormFieldWidget;

// "Redefinir senha": the new password typed twice for the operator who forgot it.
class RecuperarSenhaPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit RecuperarSenhaPage(std::shared_ptr<RecuperarSenhaController> controller, QWidget* parent = nullptr);
    ~RecuperarSenhaPage() override;

    SenhaFormFieldWidget* senha() const { return senha_; }
    SenhaFormFieldWidget* confirmacao() const { return confirmacao_; }

private:
    // Still alive while the destructor body calls abandonar(), as members are released only after
    // it.
    std::shared_ptr<RecuperarSenhaController> controller_;
    SenhaFormFieldWidget* senha_ = nullptr;
    SenhaFormFieldWidget* confirmacao_ = nullptr;
};
