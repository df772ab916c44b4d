#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_controller.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "app_controller.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/restart_app_utils.h"

namespace {

bool preenchido(const std::optional<QString>& v) { return v && !v->trimmed().isEmpty(); }

struct Leitura {
    InfoReenvioEmail reenvio;
    CpfCnpjEmail empresa;
    int sincronizacao = 0;
};

struct Envio {
    std::optional<QString> codigo;
};

}  // namespace

ErroInicializacaoAppController::ErroInicializacaoAppController(std::shared_ptr<ErroInicializacaoAppService> service,
                                                               std::shared_ptr<AppController> appController)
    : reiniciarAplicativo([] { RestartAppUtils::restart(); }),
      service_(std::move(service)),
      appController_(std::move(appController))
{
}

QCoro::Task<void> ErroInicializacaoAppController::load()
{
    auto self = shared_from_this();
    loading = true;
    std::exception_ptr failure;
    try {
        auto service = service_;
        std::function<Leitura()> ler = [service] {
            return Leitura{service->getInfoReenvioEmailRestauracaoBackup(), service->getCpfCnpjEmail(),
                           service->getDadosSincronizacao()};
        };
        QCoro::Task<Leitura> leitura = Background::run(ler);
        const Leitura lido = co_await std::move(leitura);
        qtdReenvioEmailRestaurarBackup = lido.reenvio.qtdReenvioEmailRestaurarBackup;
        dataHoraUltimoReenvioEmailRestaurarBackup = lido.reenvio.dataHoraUltimoReenvioEmailRestaurarBackup;
        cpfCnpj = lido.empresa.cpfCnpj;
        email = lido.empresa.email;
        qtdDadosSincronizacao = lido.sincronizacao;
    } catch (...) {
        failure = std::current_exception();
    }
    loading = false;
    if (failure) std::rethrow_exception(failure);
}

void ErroInicializacaoAppController::verificaQtdReenviarEmail()
{
    if (qtdReenvioEmailRestaurarBackup < kLimiteReenvios) return;
    const QDateTime now = agora();
    const QDateTime ultimo = dataHoraUltimoReenvioEmailRestaurarBackup.value_or(now);
    const qint64 restanteMs = qint64(kJanelaReenvioMinutos) * 60'000 - ultimo.msecsTo(now);
    if (restanteMs / 60'000 >= 1)
        throw AppException(QStringLiteral("Você ultrapassou o limite permitido de reenvio de e-mails. Aguarde 60 minuto(s)."));
    qtdReenvioEmailRestaurarBackup = 0;
    service_->updateInfoReenvioEmailRestauracaoBackup(dataHoraUltimoReenvioEmailRestaurarBackup, 0);
}

QCoro::Task<QString> ErroInicializacaoAppController::enviarEmail(QString assunto)
{
    auto self = shared_from_this();
    verificaQtdReenviarEmail();
    if (!cpfCnpj) throw AppException(QStringLiteral("CPF/CNPJ não encontrado."));
    auto service = service_;
    const QString documento = *cpfCnpj;
    std::function<Envio()> enviar = [service, documento, assunto] { return Envio{service->enviarEmail(documento, assunto)}; };
    QCoro::Task<Envio> envio = Background::run(enviar);
    const Envio enviado = co_await std::move(envio);
    codigo = enviado.codigo;
    tentativas_->erradas = 0;
    ++qtdReenvioEmailRestaurarBackup;
    dataHoraUltimoReenvioEmailRestaurarBackup = agora();
    service_->updateInfoReenvioEmailRestauracaoBackup(dataHoraUltimoReenvioEmailRestaurarBackup, qtdReenvioEmailRestaurarBackup);
    if (!codigo) throw AppException(QStringLiteral("Não foi possível gerar o código de verificação."));
    QString copia = *codigo;
    co_return copia;
}

bool ErroInicializacaoAppController::exigeConfirmacaoEmail() const { return preenchido(email) && preenchido(cpfCnpj); }

QCoro::Task<bool> ErroInicializacaoAppController::confirmarEmail(QWidget* context, QString assunto)
{
    auto self = shared_from_this();
    if (!exigeConfirmacaoEmail()) co_return true;
    std::function<QCoro::Task<bool>(LoadingDialogController&)> passo =
        [self, context, assunto](LoadingDialogController&) -> QCoro::Task<bool> {
        if (self->emailConfirmado) co_return true;
        if (!self->codigo) {
            QCoro::Task<QString> envio = self->enviarEmail(assunto);
            co_await std::move(envio);
        }
        ConfirmarEmailDialog::Reenviar reenviar = [self, assunto]() -> QCoro::Task<QString> {
            QCoro::Task<QString> envio = self->enviarEmail(assunto);
            QString novo = co_await std::move(envio);
            co_return novo;
        };
        const QString codigoAtual = self->codigo.value_or(QString());
        const QString emailEmpresa = self->email.value_or(QString());
        QCoro::Task<bool> dialogo = ConfirmarEmailDialog::show(context, codigoAtual, emailEmpresa, reenviar, self->tentativas_);
        self->emailConfirmado = co_await std::move(dialogo);
        co_return self->emailConfirmado;
    };
    const QString mensagem = QStringLiteral("Enviando e-mail...");
    co_await LoadingDialog::inProgress<bool>(context, mensagem, passo);
    co_return emailConfirmado;
}

QCoro::Task<void> ErroInicializacaoAppController::restaurarDbCorrompido(QWidget* context)
{
    auto self = shared_from_this();
    QPointer<QWidget> where(context);
    std::exception_ptr failure;
    try {
        auto service = service_;
        std::function<bool(LoadingDialogController&)> work = [service](LoadingDialogController&) {
            service->restaurarBancoDeDadosCorrompido();
            return true;
        };
        const QString message = QStringLiteral("Restaurando o banco de dados...");
        co_await LoadingDialog::inBackground<bool>(context, message, work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (where) {
        if (failure) {
            co_await ErrorDialog::show(where, failure);
        } else {
            const QString ok = QStringLiteral("Banco de dados restaurado com sucesso");
            co_await SuccessDialog::ok(where, ok);
        }
    }
    // Either way the start-up runs again on whatever file is in place now; after this dialog's
    // event has finished, since the restart deletes every screen.
    QTimer::singleShot(0, qApp, [restart = reiniciarAplicativo] {
        if (restart) restart();
    });
}

QCoro::Task<void> ErroInicializacaoAppController::redefinirDados(QWidget* context)
{
    auto self = shared_from_this();
    QPointer<QWidget> where(context);
    std::exception_ptr failure;
    try {
        auto app = appController_;
        std::function<QCoro::Task<bool>(LoadingDialogController&)> limpar = [app](LoadingDialogController&) -> QCoro::Task<bool> {
            QCoro::Task<void> reset = app->renomearBancoLocal();
            co_await std::move(reset);
            co_return true;
        };
        const QString message = QStringLiteral("Limpando os dados locais...");
        co_await LoadingDialog::inProgress<bool>(context, message, limpar);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && where) co_await ErrorDialog::show(where, failure);
}

QString ErroInicializacaoAppController::toString() const
{
    return QStringLiteral("loading: ") + (loading.value() ? QStringLiteral("true") : QStringLiteral("false"));
}
