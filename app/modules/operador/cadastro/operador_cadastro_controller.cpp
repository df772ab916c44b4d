/*
 * Holds the operator being edited and carries out its saving and deletion, leaving page changes to
 * the navegacao callbacks. The page fills the record through the setters, then save or
 * deleteRecord checks that the session belongs to an administrator, does the storage work through
 * Background::run and afterwards updates the session and the list. load has to run before a save,
 * because config_ decides whether the saved operator becomes the remembered one.
 */
#include "modules/operador/cadastro/operador_cadastro_controller.h"

#include "modules/operador/sessao_operador.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/cadastro/operador_busca_controller.h"
#include "modules/operador/services/operador_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/uuid_generator.h"

OperadorCadastroController::OperadorCadastroController(std::shared_ptr<OperadorService> service,
                                                       std::shared_ptr<OperadorBuscaController> lista,
                                                       std::shared_ptr<AppConfigService> configs, ISessaoOperador* app)
    : service_(std::move(service)), lista_(std::move(lista)), configs_(std::move(configs)), app_(app)
{
    // A new operator has its id before the first save; editar replaces the whole record, id
    // included.
    operador_.base.id = UuidGenerator::v1();
    operador_.nome = QString();
    operador_.funcao = EnumFuncaoOperador::admin;
}

void OperadorCadastroController::editar(const OperadorDto& operador)
{
    operador_ = operador;
    operador_.logado = false;
    // Having a value here is also what makes editando() true.
    senhaGuardada_ = operador.senha;
    funcao_ = operador.funcao;
}

void OperadorCadastroController::setFuncao(EnumFuncaoOperador f)
{
    funcao_ = f;
    operador_.funcao = f;
}

QCoro::Task<void> OperadorCadastroController::load()
{
    config_ = configs_ ? configs_->getFirst() : std::nullopt;
    co_return;
}

QString OperadorCadastroController::semPermissao(const QString& acao) const
{
    const std::optional<OperadorDto> logado = app_ ? app_->operador.peek() : std::nullopt;
    // The role carries its own trailing space, so without a logged-in operator the text closes up
    // to "Usuário não tem permissão para ...".
    const QString funcao = logado ? descricaoFuncaoOperador(logado->funcao).toLower() + QLatin1Char(' ') : QString();
    return QStringLiteral("Usuário %1não tem permissão para %2.").arg(funcao, acao);
}

bool OperadorCadastroController::ehOperadorLembrado() const
{
    const std::optional<AppConfigDto> c = configs_ ? configs_->getFirst() : std::nullopt;
    return c && c->idOperador && c->idOperador == operador_.base.id;
}

QCoro::Task<void> OperadorCadastroController::save() { return salvar(primeirosPassos); }

QCoro::Task<void> OperadorCadastroController::salvar(bool irParaProximaEtapa)
{
    if (formChanged) {
        // With the switch off nothing is written and no permission is asked, even if the form was
        // touched, for example by turning the switch on and off again.
        if (irParaProximaEtapa && !habilitar_) {
            QCoro::Task<void> seguir = proximaEtapa();
            co_await std::move(seguir);
            co_return;
        }
        if (!app_ || !app_->operadorAdmin())
            throw AppException(semPermissao(QStringLiteral("salvar ou editar outro usuário")));

        // Both password fields left empty keep the stored password.
        const QString senha = senhaDigitada_.isEmpty() && senhaGuardada_ ? *senhaGuardada_ : senhaDigitada_;
        OperadorDto registro = operador_;
        registro.senha = senha;
        registro.logado = false;
        auto service = service_;
        const std::optional<QString> idLembrado = config_ ? config_->idOperador : std::nullopt;
        struct Gravado {
            OperadorDto operador;
            bool outroLembrado = false;
        };
        // The task works on copies of the record, the remembered id and the service pointer, so it
        // touches no member of the controller while it runs.
        QCoro::Task<Gravado> gravando = Background::run([service, registro, idLembrado]() mutable {
            Gravado g;
            g.operador = service->saveOrUpdate(registro);
            // A remembered id counts only if it differs from the saved one and its operator can
            // still be found. With A remembered and present, saving B gives true and leaves the
            // session alone; if A is gone, B takes its place.
            g.outroLembrado = idLembrado && *idLembrado != g.operador.base.id && service->getById(idLembrado).has_value();
            return g;
        });
        Gravado gravado = co_await std::move(gravando);
        operador_ = gravado.operador;
        operador_.senha = senha;
        // From here on a newly added operator counts as being edited, and a later save with an
        // empty password keeps this one.
        senhaGuardada_ = senha;

        if (!gravado.outroLembrado && config_) {
            config_->idOperador = operador_.base.id;
            config_->senhaOperadorLogado = senha;
            *config_ = configs_->saveOrUpdate(*config_);
            operador_.logado = true;
            if (app_) app_->operador = operador_;
        }
        if (lista_) lista_->notifyOnDataChanged(operador_, false);
    }
    if (irParaProximaEtapa) {
        QCoro::Task<void> seguir = proximaEtapa();
        co_await std::move(seguir);
    } else if (navegacao.fechar) {
        navegacao.fechar();
    }
}

QCoro::Task<void> OperadorCadastroController::proximaEtapa()
{
    if (navegacao.proximaEtapa) navegacao.proximaEtapa();
    co_return;
}

QCoro::Task<void> OperadorCadastroController::deleteRecord()
{
    if (!app_ || !app_->operadorAdmin()) throw AppException(semPermissao(QStringLiteral("excluir outro usuário")));
    // Read before the deletion and the session clean-up, so neither can alter the answer.
    const bool lembrado = ehOperadorLembrado();
    auto service = service_;
    OperadorDto registro = operador_;
    registro.logado = false;
    if (senhaGuardada_) registro.senha = *senhaGuardada_;
    QCoro::Task<bool> excluindo = Background::run([service, registro]() mutable {
        service->deleteRecord(registro);
        const std::vector<OperadorDto> restantes = service->getAll();
        // The login page is opened only if an administrator remains among the operators left.
        return std::any_of(restantes.begin(), restantes.end(), [](const OperadorDto& o) { return o.funcao == EnumFuncaoOperador::admin; });
    });
    const bool restaAdmin = co_await std::move(excluindo);
    // Deleting some other operator leaves the current session as it is.
    if (lembrado && app_) {
        QCoro::Task<void> limpar = app_->limpaInformacoesOperador(true);
        co_await std::move(limpar);
        if (restaAdmin && navegacao.abrirLogin) navegacao.abrirLogin();
    }
    if (lista_) lista_->notifyOnDataChanged(operador_, true);
    if (navegacao.fechar) navegacao.fechar();
}
