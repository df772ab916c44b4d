#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "modules/app_config/app_config_dto.h"
#include "modules/operador/dtos/operador_dto.h"
#include "shared/components/scaffolds/scaffold_form.h"

class AppConfigService;
class ISessaoOperador;
class OperadorBuscaController;
class OperadorService;

// "Usuário": one operator added, changed or deleted; only an administrator may do either. The
// operator saved while the installation remembers no other becomes the logged-in one.
class OperadorCadastroController : public IFormController {
public:
    struct Navegacao {
        std::function<void()> fechar;
        // Every page replaced by the dashboard (end of the first steps).
        std::function<void()> proximaEtapa;
        std::function<void()> abrirLogin;
    };
    OperadorCadastroController(std::shared_ptr<OperadorService> service, std::shared_ptr<OperadorBuscaController> lista,
                               std::shared_ptr<AppConfigService> configs, ISessaoOperador* app);

    Navegacao navegacao;
    // The first-steps variant: every save goes on to the next step.
    bool primeirosPassos = false;

    // Editing an existing operator: its values, its id; the stored password is kept unless a
    // new one is typed.
    void editar(const OperadorDto& operador);
    const OperadorDto& operador() const { return operador_; }
    bool editando() const { return senhaGuardada_.has_value(); }

    void setCanDelete(bool v) { canDelete_ = v; }
    void setFuncao(EnumFuncaoOperador f);
    EnumFuncaoOperador funcao() const { return funcao_; }
    void setMostrarSenha() { mostrarSenha_ = !mostrarSenha_; }
    void setMostrarSenhaConfirmacao() { mostrarSenhaConfirmacao_ = !mostrarSenhaConfirmacao_; }
    bool mostrarSenha() const { return mostrarSenha_; }
    bool mostrarSenhaConfirmacao() const { return mostrarSenhaConfirmacao_; }
    void setHabilitarControleUsuariosPrimeirosPassos(bool v) { habilitar_ = v; }
    bool habilitarControleUsuariosPrimeirosPassos() const { return habilitar_; }
    void setNome(const std::optional<QString>& v) { operador_.nome = v.value_or(QString()); }
    void setLogin(const std::optional<QString>& v) { operador_.login = v.value_or(QString()).trimmed(); }
    void setSenha(const std::optional<QString>& v) { senhaDigitada_ = v.value_or(QString()); }
    void setComissaoPercentual(double v) { operador_.comissaoPercentual = v; }

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> salvar(bool proximaEtapa);
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return canDelete_; }
    QCoro::Task<void> proximaEtapa();

    // True when the operator on the page is the one this installation remembers.
    bool ehOperadorLembrado() const;
    // "Usuário caixa não tem permissão para <acao>." for a logged-in non-administrator.
    QString semPermissao(const QString& acao) const;

private:
    std::shared_ptr<OperadorService> service_;
    std::shared_ptr<OperadorBuscaController> lista_;
    std::shared_ptr<AppConfigService> configs_;
    ISessaoOperador* app_;
    OperadorDto operador_;
    std::optional<AppConfigDto> config_;
    std::optional<QString> senhaGuardada_;
    QString senhaDigitada_;
    EnumFuncaoOperador funcao_ = EnumFuncaoOperador::admin;
    bool canDelete_ = false;
    bool mostrarSenha_ = false;
    bool mostrarSenhaConfirmacao_ = false;
    bool habilitar_ = false;
};
