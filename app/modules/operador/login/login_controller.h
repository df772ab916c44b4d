#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/app_config/app_config_dto.h"
#include "modules/operador/login/login_repository_local.h"

class IEmpresaAtual;
class IEstadoAplicacao;
class ISessaoOperador;

// What the login reads and sets of the global state: the session, the company and the clock.
struct LoginEstadoGlobal {
    ISessaoOperador* sessao = nullptr;
    IEmpresaAtual* empresa = nullptr;
    IEstadoAplicacao* aplicacao = nullptr;

    LoginEstadoGlobal() = default;
    LoginEstadoGlobal(ISessaoOperador* s, IEmpresaAtual* e, IEstadoAplicacao* a) : sessao(s), empresa(e), aplicacao(a) {}
    // The one object that is all three.
    template <typename G>
        requires(std::is_base_of_v<ISessaoOperador, G> && std::is_base_of_v<IEmpresaAtual, G> && std::is_base_of_v<IEstadoAplicacao, G>)
    LoginEstadoGlobal(G* g) : sessao(g), empresa(g), aplicacao(g)
    {
    }
};
class AppConfigService;
class IOperadorService;

// One user offered on the login page: a remembered login (with its password) or an operator
// without one (empty password).
struct LoginStore {
    BaseDtoFields base;
    BaseDtoFields baseOperador;
    std::optional<QString> nome;
    QString login;
    QString senha;
    EnumFuncaoOperador funcao = EnumFuncaoOperador::admin;
    double comissaoPercentual = 0;
    LoginDto toDto() const;
};

// The login page's state and its actions. Passwords stay in memory only; nothing here logs one.
class LoginController {
public:
    LoginController(std::shared_ptr<LoginService> loginService, std::shared_ptr<IOperadorService> operadorService,
                    std::shared_ptr<AppConfigService> appConfigService, LoginEstadoGlobal estado);

    // Reads the remembered logins, the operators and the settings; picks the first user.
    void load();
    // The login screen stops the background synchronisation of the signed-out session.
    QCoro::Task<void> pararSincronizacao();
    // Checks the typed login and password and records the session. Gives the route to open.
    // In reports mode a cashier is refused before anything is written or the session changes.
    QString realizarLogin();
    // "Esquecer senha": drops the remembered login of that operator.
    void esquecerOperador(const QString& login, const QString& senha);

    // ---- Password recovery ----
    // The active operator with exactly that login.
    OperadorDto getOperador(const QString& login);
    // True, or fails with the resend limit; a spent count is reset (and saved) once the wait is over.
    bool podeEnviarEmailRecuperarSenha();
    // Has the account service e-mail a code to the company and gives it. Every answered request
    // counts towards the limit, a code or not.
    QCoro::Task<QString> enviarEmail();
    // The company CPF/CNPJ never held to the resend limit (installation setting; empty: none).
    static QString cpfCnpjSemLimiteReenvio();
    // The company's e-mail as last read for a send (empty without one).
    QString emailEmpresa() const { return empresa_ ? empresa_->email.value_or(QString()) : QString(); }
    std::optional<OperadorDto> operadorEmSessao() const;
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };
    // Blocking request for a code (run off the UI thread); empty when the answer carried none.
    std::function<QString(const QString& cnpj)> solicitarCodigo;

    void setLogin(const QString& v) { login_ = v; }
    void setSenha(const QString& v) { senha_ = v; }
    const QString& login() const { return login_; }
    const QString& senha() const { return senha_; }
    void setOperadorSelecionado(std::optional<LoginStore> s);
    void setLembrarLogin(bool v) { lembrarLogin_ = v; }
    void setMostrarSenha() { mostrarSenha_ = !mostrarSenha_; }
    void setUsarNovaConta(bool v) { usarNovaConta_ = v; }

    bool lembrarLogin() const { return lembrarLogin_; }
    bool mostrarSenha() const { return mostrarSenha_; }
    bool usarNovaConta() const { return usarNovaConta_; }
    const std::vector<LoginStore>& operadores() const { return operadores_; }
    std::optional<LoginStore> operadorLogado() const;

    bool irParaRelatorios = false;

private:
    std::shared_ptr<LoginService> loginService_;
    std::shared_ptr<IOperadorService> operadorService_;
    std::shared_ptr<AppConfigService> appConfigService_;
    LoginEstadoGlobal estado_;
    QString login_;
    QString senha_;
    std::optional<AppConfigDto> config_;
    std::optional<DadosEmpresaDto> empresa_;
    std::vector<LoginStore> operadores_;
    std::optional<LoginStore> selecionado_;
    bool lembrarLogin_ = false;
    bool mostrarSenha_ = false;
    bool usarNovaConta_ = false;
};
