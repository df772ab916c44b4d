/*
 * Declares the controller behind the password reset form, which holds the operator, the visibility
 * of the two password fields and whether a save got through. The route fills operador before the
 * page exists, the page sets fechar, and its destructor calls abandonar(). There is nothing to
 * load or delete, so those two tasks finish at once.
 */
#pragma once

#include <functional>
#include <memory>

#include "modules/operador/dtos/operador_dto.h"
#include "shared/components/scaffolds/scaffold_form.h"

class AppConfigService;
class ISessaoOperador;
class LoginService;
class OperadorService;

// The new password of one operator who forgot it; saving logs that operator in.
class RecuperarSenhaController : public IFormController {
public:
    RecuperarSenhaController(std::shared_ptr<OperadorService> operadores, std::shared_ptr<LoginService> logins,
                             std::shared_ptr<AppConfigService> configs, ISessaoOperador* app);

    OperadorDto operador;
    // Closes the page once the password is stored.
    std::function<void()> fechar;

    // None is stored as an empty password; the value now held is returned.
    QString setNovaSenha(const std::optional<QString>& senha);
    // Flips the state on each call in spite of its name; it takes no value.
    void setMostrarSenha() { mostrarSenha_ = !mostrarSenha_; }
    void setMostrarSenhaConfirmacao() { mostrarSenhaConfirmacao_ = !mostrarSenhaConfirmacao_; }
    bool mostrarSenha() const { return mostrarSenha_; }
    bool mostrarSenhaConfirmacao() const { return mostrarSenhaConfirmacao_; }
    bool trocouSenha() const { return trocouSenha_; }
    // Leaving without saving: nobody stays logged in.
    void abandonar();

    QCoro::Task<void> load() override { co_return; }
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override { co_return; }
    bool canDelete() const override { return false; }

private:
    std::shared_ptr<OperadorService> operadores_;
    std::shared_ptr<LoginService> logins_;
    std::shared_ptr<AppConfigService> configs_;
    // Not owned, and may be null; then neither save() nor abandonar() touches a session.
    ISessaoOperador* app_;
    bool mostrarSenha_ = false;
    bool mostrarSenhaConfirmacao_ = false;
    bool trocouSenha_ = false;
};
