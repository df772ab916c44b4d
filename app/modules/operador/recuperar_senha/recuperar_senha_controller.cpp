/*
 * Stores an operator's new password and makes that operator the current one of the session. save()
 * writes the operator first and then carries the password into the remembered login and the saved
 * configuration, where these exist for the same operator. abandonar() clears the session's
 * operator unless a save got through.
 */
#include "modules/operador/recuperar_senha/recuperar_senha_controller.h"

#include "modules/operador/sessao_operador.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/login/login_repository_local.h"
#include "modules/operador/services/operador_service.h"

RecuperarSenhaController::RecuperarSenhaController(std::shared_ptr<OperadorService> operadores, std::shared_ptr<LoginService> logins,
                                                   std::shared_ptr<AppConfigService> configs, ISessaoOperador* app)
    : operadores_(std::move(operadores)), logins_(std::move(logins)), configs_(std::move(configs)), app_(app)
{
}

QString RecuperarSenhaController::setNovaSenha(const std::optional<QString>& senha)
{
    operador.senha = senha.value_or(QString());
    return operador.senha;
}

void RecuperarSenhaController::abandonar()
{
    if (!trocouSenha_ && app_) app_->limparOperador();
}

QCoro::Task<void> RecuperarSenhaController::save()
{
    // The service receives operador itself and may alter it, so the typed password is kept aside
    // and put back for the steps below.
    const QString novaSenha = operador.senha;
    operadores_->redefinirSenha(operador);
    operador.senha = novaSenha;
    // The remembered login keeps working with the new password.
    if (std::optional<LoginDto> lembrado = logins_->getByIdOperador(operador.base.id.value_or(QString()))) {
        lembrado->operador.senha = novaSenha;
        logins_->saveOrUpdate(*lembrado);
        if (configs_) {
            std::optional<AppConfigDto> config = configs_->getFirst();
            // A configuration that names another operator is left as it is.
            if (config && config->idOperador == operador.base.id) {
                config->senhaOperadorLogado = novaSenha;
                configs_->saveOrUpdate(*config);
            }
        }
    }
    if (app_) app_->operador = operador;
    // Must be set before fechar(): closing the page leads to its destructor, which calls
    // abandonar(), and that would clear the operator just placed in the session. If an earlier
    // step throws, the mark stays false.
    trocouSenha_ = true;
    if (fechar) fechar();
    co_return;
}
