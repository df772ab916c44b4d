/*
 * Drives the login screen: it lists the operators, signs one in, forgets a remembered one and
 * requests the password recovery code. load() must run first, as it merges remembered logins with
 * all operators and fills config_, the selection and the two input fields that realizarLogin()
 * reads. Successful logins are written to the remembered logins and the configuration before the
 * session gets its operator. The recovery path checks a resend limit kept in config_, asks the
 * service in the background and then counts the attempt.
 */
#include "modules/operador/login/login_controller.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/operador/sessao_operador.h"
#include "shared/analytics/coleta_dados.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/services/operador_service.h"
#include "shared/api/quelvo_api.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/utils/uuid_generator.h"

LoginDto LoginStore::toDto() const
{
    // Two identities travel here: base belongs to the remembered login, baseOperador to the
    // operator. Swapping them would save the login under the operator's id.
    LoginDto d;
    d.base = base;
    d.operador.base = baseOperador;
    d.operador.nome = nome;
    d.operador.login = login;
    d.operador.senha = senha;
    d.operador.funcao = funcao;
    d.operador.comissaoPercentual = comissaoPercentual;
    return d;
}

namespace {
QString pedirCodigoAoServico(const QString& cnpj)
{
    // This call blocks until the answer comes, so enviarEmail runs it through Background.
    const nlohmann::ordered_json resposta =
        QuelvoApi().post(QStringLiteral("operador/confirmar_email"), nlohmann::ordered_json{{"cnpj", cnpj.toStdString()}});
    // An answer without a code gives an empty string, which enviarEmail reports as a failure.
    if (!resposta.is_object() || !resposta.contains("code")) return {};
    const auto& code = resposta["code"];
    // The code is accepted as text or as a whole number: "0042" stays as it is, while 42 becomes
    // "42". Other types count as no code.
    if (code.is_string()) return QString::fromStdString(code.get<std::string>());
    if (code.is_number_integer()) return QString::number(code.get<qint64>());
    return {};
}
}  // namespace

LoginController::LoginController(std::shared_ptr<LoginService> loginService, std::shared_ptr<IOperadorService> operadorService,
                                 std::shared_ptr<AppConfigService> appConfigService, LoginEstadoGlobal estado)
    : loginService_(std::move(loginService)),
      operadorService_(std::move(operadorService)),
      appConfigService_(std::move(appConfigService)),
      estado_(estado)
{
    // Both functions are replaceable members; these are the values they start with. The clock is
    // taken from the application when there is one.
    solicitarCodigo = pedirCodigoAoServico;
    if (estado_.aplicacao) agora = [app = estado_.aplicacao] { return app->agora(); };
}

QCoro::Task<void> LoginController::pararSincronizacao()
{
    if (!estado_.aplicacao) co_return;
    auto t = estado_.aplicacao->pararSincronizacao();
    co_await std::move(t);
}

void LoginController::load()
{
    // The reads come before operadores_.clear(), so one that throws leaves the former list in
    // place.
    const std::vector<LoginDto> lembrados = loginService_->buscarOperadores();
    const std::vector<OperadorDto> todos = operadorService_->getAll();
    config_ = appConfigService_ ? appConfigService_->getFirst() : std::nullopt;
    operadores_.clear();
    for (const LoginDto& l : lembrados) {
        LoginStore s;
        s.base = l.base;
        s.baseOperador = l.operador.base;
        s.nome = l.operador.nome;
        s.login = l.operador.login;
        s.senha = l.operador.senha;
        s.funcao = l.operador.funcao;
        operadores_.push_back(std::move(s));
    }
    for (const OperadorDto& o : todos) {
        // Remembered logins are already in the list and win over the plain operator with the same
        // login, because they carry the password.
        const bool listado = std::any_of(operadores_.begin(), operadores_.end(), [&](const LoginStore& s) { return s.login == o.login; });
        if (listado) continue;
        // The password stays empty for these: the user has to type it, and an empty senha is what
        // turns usarNovaConta_ on.
        LoginStore s;
        s.base.id = UuidGenerator::v1();
        s.baseOperador = o.base;
        if (!s.baseOperador.id) s.baseOperador.id = UuidGenerator::v1();
        s.nome = o.nome;
        s.login = o.login;
        s.funcao = o.funcao;
        s.comissaoPercentual = o.comissaoPercentual;
        operadores_.push_back(std::move(s));
    }
    selecionado_.reset();
    if (config_ && config_->idOperador) {
        for (const LoginStore& s : operadores_)
            if (s.baseOperador.id == config_->idOperador) {
                // A copy, not a reference, so the sort below does not disturb the selection. It
                // also means later changes must be made in both places.
                selecionado_ = s;
                break;
            }
    }
    // Must come before operadorLogado(), which falls back to the first entry. With "bia" and "ana"
    // and nothing selected, "ana" fills the login field.
    std::sort(operadores_.begin(), operadores_.end(), [](const LoginStore& a, const LoginStore& b) { return a.login < b.login; });
    usarNovaConta_ = !selecionado_ || selecionado_->senha.isEmpty();
    const auto logado = operadorLogado();
    login_ = logado ? logado->login : QString();
    senha_ = logado ? logado->senha : QString();
}

std::optional<LoginStore> LoginController::operadorLogado() const
{
    // The order of preference is the selection, then the configured operator whose password also
    // matches, then the first of the list; an empty list gives nothing.
    if (selecionado_) return selecionado_;
    if (config_ && config_->idOperador && config_->senhaOperadorLogado)
        for (const LoginStore& s : operadores_)
            if (s.senha == *config_->senhaOperadorLogado && s.baseOperador.id == config_->idOperador) return s;
    if (!operadores_.empty()) return operadores_.front();
    return std::nullopt;
}

void LoginController::setOperadorSelecionado(std::optional<LoginStore> s)
{
    selecionado_ = std::move(s);
    // The same rule as in load(): no selection, or one without a remembered password, asks for the
    // account to be typed.
    usarNovaConta_ = !selecionado_ || selecionado_->senha.isEmpty();
}

QString LoginController::realizarLogin()
{
    const std::optional<OperadorDto> operador = operadorService_->getByLoginAndSenha(login_, senha_);
    if (!operador) throw AppException(QStringLiteral("Usuário não encontrado com este login e senha."));
    // Refused before anything is remembered or the session changes hands.
    if (irParaRelatorios && operador->funcao == EnumFuncaoOperador::caixa)
        throw AppException(QStringLiteral("Usuário caixa não tem permissão para acessar os relatórios."));

    if (lembrarLogin_) {
        // A login already remembered with this password is saved again under its own identity, so
        // it is not added a second time.
        auto it = std::find_if(operadores_.begin(), operadores_.end(),
                               [&](const LoginStore& s) { return s.login == login_ && s.senha == senha_; });
        LoginDto dto;
        if (it != operadores_.end() && !it->base.isNew()) {
            dto = it->toDto();
        } else {
            OperadorDto o = *operador;
            // The password typed by the user is the one remembered, whatever the operator record
            // carries.
            o.senha = senha_;
            dto = LoginDto::novo(o);
        }
        loginService_->saveOrUpdate(dto);
        if (config_) {
            config_->idOperador = operador->base.id;
            config_->senhaOperadorLogado = senha_;
            *config_ = appConfigService_->saveOrUpdate(*config_);
        }
    } else if (config_) {
        // Without "remember", the operator's id is still kept so that load() can select them next
        // time, but the password is removed from the configuration.
        config_->idOperador = operador->base.id;
        config_->senhaOperadorLogado.reset();
        *config_ = appConfigService_->saveOrUpdate(*config_);
    }
    // Set after the saves, so a save that throws leaves the session with its former operator.
    if (estado_.sessao) estado_.sessao->operador = *operador;
    ColetaDados::realizouLogin();
    return irParaRelatorios ? QStringLiteral("/relatorios/") : QStringLiteral("/dashboard/");
}

void LoginController::esquecerOperador(const QString& login, const QString& senha)
{
    const std::optional<OperadorDto> operador = operadorService_->getByLoginAndSenha(login, senha);
    if (!operador) throw AppException(QStringLiteral("Usuário não encontrado."));
    std::optional<LoginDto> lembrado = loginService_->getByIdOperador(operador->base.id.value_or(QString()));
    // With nothing remembered there is nothing to forget, and fields, selection and session stay
    // as they are.
    if (!lembrado) return;
    loginService_->deleteRecord(*lembrado);
    if (config_ && config_->idOperador == operador->base.id) {
        config_->idOperador.reset();
        if (estado_.sessao) estado_.sessao->limparOperador();
    }
    // The operator stays in the list and loses only the password; the selection is a separate copy
    // and is cleared on its own.
    for (LoginStore& s : operadores_)
        if (s.baseOperador.id == operador->base.id) s.senha.clear();
    if (selecionado_ && selecionado_->baseOperador.id == operador->base.id) selecionado_->senha.clear();
    login_ = selecionado_ ? selecionado_->login : QString();
    senha_ = selecionado_ ? selecionado_->senha : QString();
    lembrarLogin_ = false;
}

OperadorDto LoginController::getOperador(const QString& login)
{
    // Blank input is refused before the lookup, so it gets its own message and not "not found".
    if (login.trimmed().isEmpty()) throw AppException(QStringLiteral("Preencha o login."));
    std::optional<OperadorDto> operador = operadorService_->getByLogin(login);
    if (!operador) throw AppException(QStringLiteral("Usuário não encontrado com o login: %1.").arg(login));
    return *operador;
}

QString LoginController::cpfCnpjSemLimiteReenvio()
{
    return InstalacaoSettings::value(QStringLiteral("cpfCnpjSemLimiteReenvioEmail"), [] { return QString(); });
}

bool LoginController::podeEnviarEmailRecuperarSenha()
{
    if (!config_) throw AppException(QStringLiteral("Não foi possível carregar as informações."));
    const QDateTime now = agora();
    const QString isento = cpfCnpjSemLimiteReenvio();
    const QString cnpj = empresa_ ? empresa_->cpfCnpj.value_or(QString()) : QString();
    // The setting must be filled in: without that test, a missing setting and a missing company
    // would compare as equal and lift the limit.
    const bool liberado = !isento.isEmpty() && cnpj == isento;
    if (config_->isReenvioEmailRecuperacaoSenhaBloqueado(now) && !liberado) {
        // The cast drops the seconds: 4 min 50 s left is shown as 4.
        const auto minutos = std::chrono::duration_cast<std::chrono::minutes>(config_->tempoRestanteLiberacaoReenvioEmailRecuperacaoSenha(now));
        throw AppException(QStringLiteral("Você ultrapassou o limite permitido de reenvio de e-mails. Aguarde %1 minuto(s).")
                               .arg(minutos.count()));
    }
    // Reached with a count of 3 or more only when the block is over or lifted, so a new series
    // starts at 0 and the next answered request makes it 1.
    if (config_->qtdReenvioEmailRecuperarSenha >= 3) {
        config_->qtdReenvioEmailRecuperarSenha = 0;
        *config_ = appConfigService_->saveOrUpdate(*config_);
    }
    return true;
}

QCoro::Task<QString> LoginController::enviarEmail()
{
    // Read again on each call and before the check, which compares this company's number with the
    // exempt one.
    empresa_ = estado_.empresa ? estado_.empresa->dadosEmpresa.peek() : std::nullopt;
    podeEnviarEmailRecuperarSenha();
    if (!empresa_) throw AppException(QStringLiteral("Não foi possível encontrar os dados da empresa."));
    const QString cnpj = empresa_->cpfCnpj.value_or(QString());
    // The background job works on copies of the function and the number, so it does not touch the
    // controller from another thread.
    auto pedir = solicitarCodigo;
    // An HTTP failure leaves here before anything is counted.
    QString codigo = co_await Background::run([pedir, cnpj] { return pedir(cnpj); });
    // Every answered request counts towards the limit, even one that brought no code, as the empty
    // code is refused only afterwards.
    if (config_) {
        config_->qtdReenvioEmailRecuperarSenha += 1;
        config_->dataHoraUltimoReenvioEmailRecuperarSenha = agora();
        *config_ = appConfigService_->saveOrUpdate(*config_);
    }
    if (codigo.isEmpty()) throw AppException(QStringLiteral("Não foi possível gerar o código de verificação."));
    co_return codigo;
}

std::optional<OperadorDto> LoginController::operadorEmSessao() const
{
    return estado_.sessao ? estado_.sessao->operador.peek() : std::nullopt;
}
