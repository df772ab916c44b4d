/*
 * Does the work behind the start-up error screen: reading what is known of the installation,
 * sending a verification code, repairing the database and resetting the local data. load() comes
 * first, because the code step depends on the CPF/CNPJ and e-mail it fills in. Reads, sending and
 * repair run on a worker, and their results are stored in the fields after the wait. Dialogs are
 * reached only through the ui argument. The coroutines hold a shared pointer to the controller
 * while suspended, so it must be owned by a shared_ptr.
 */
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_controller.h"

#include <QCoreApplication>
#include <QTimer>

#include "modules/app_config/estado_aplicacao.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/restart_app_utils.h"

namespace {

// Blank counts as missing: a value of only spaces gives false, just like an empty optional.
bool preenchido(const std::optional<QString>& v) { return v && !v->trimmed().isEmpty(); }

// Groups the three reads so that one trip to the worker brings them all back.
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
                                                               std::shared_ptr<IEstadoAplicacao> appController)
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
        // Captures the service and not the controller, so the worker does not touch fields that
        // the screen is reading.
        std::function<Leitura()> ler = [service] {
            return Leitura{service->getInfoReenvioEmailRestauracaoBackup(), service->getCpfCnpjEmail(),
                           service->getDadosSincronizacao()};
        };
        QCoro::Task<Leitura> leitura = Background::run(ler);
        const Leitura lido = co_await std::move(leitura);
        // Reached only when all three reads succeeded; if one throws, every field keeps its
        // earlier value.
        qtdReenvioEmailRestaurarBackup = lido.reenvio.qtdReenvioEmailRestaurarBackup;
        dataHoraUltimoReenvioEmailRestaurarBackup = lido.reenvio.dataHoraUltimoReenvioEmailRestaurarBackup;
        cpfCnpj = lido.empresa.cpfCnpj;
        email = lido.empresa.email;
        qtdDadosSincronizacao = lido.sincronizacao;
    } catch (...) {
        failure = std::current_exception();
    }
    // Lowered on both paths and before the rethrow; otherwise a failed load would leave the
    // screen's content hidden.
    loading = false;
    if (failure) std::rethrow_exception(failure);
}

void ErroInicializacaoAppController::verificaQtdReenviarEmail()
{
    // Counts 0 to 2 pass at once; the time is looked at only from the third e-mail on.
    if (qtdReenvioEmailRestaurarBackup < kLimiteReenvios) return;
    const QDateTime now = agora();
    const QDateTime ultimo = dataHoraUltimoReenvioEmailRestaurarBackup.value_or(now);
    // With the last e-mail 20 minutes ago, 3,600,000 - 1,200,000 leaves 2,400,000 ms, or 40 whole
    // minutes, and the call throws. After 59.5 minutes 30,000 ms are left, which divides to 0, so
    // sending is open again. A missing last time counts as now and gives the full 60 minutes.
    const qint64 restanteMs = qint64(kJanelaReenvioMinutos) * 60'000 - ultimo.msecsTo(now);
    if (restanteMs / 60'000 >= 1)
        throw AppException(QStringLiteral("Você ultrapassou o limite permitido de reenvio de e-mails. Aguarde 60 minuto(s)."));
    qtdReenvioEmailRestaurarBackup = 0;
    service_->updateInfoReenvioEmailRestauracaoBackup(dataHoraUltimoReenvioEmailRestaurarBackup, 0);
}

QCoro::Task<QString> ErroInicializacaoAppController::enviarEmail(QString assunto)
{
    auto self = shared_from_this();
    // Both checks come before the sending, so a refused call sends nothing and leaves the count as
    // it was.
    verificaQtdReenviarEmail();
    if (!cpfCnpj) throw AppException(QStringLiteral("CPF/CNPJ não encontrado."));
    auto service = service_;
    const QString documento = *cpfCnpj;
    std::function<Envio()> enviar = [service, documento, assunto] { return Envio{service->enviarEmail(documento, assunto)}; };
    QCoro::Task<Envio> envio = Background::run(enviar);
    const Envio enviado = co_await std::move(envio);
    // The new code replaces the old one, so the wrong tries start from zero. Count and time are
    // stored before the test for an empty code: a sending that gave no code still uses up one of
    // the three. The field is then empty, and the next confirmation sends again.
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

QCoro::Task<bool> ErroInicializacaoAppController::confirmarEmail(std::shared_ptr<IErroInicializacaoAppUi> ui, QString assunto)
{
    auto self = shared_from_this();
    if (!exigeConfirmacaoEmail()) co_return true;
    // The captures live in the closure and not in the coroutine's frame, so the closure has to
    // exist until its task ends. Sharing self and ui keeps both valid even if the page closes
    // meanwhile.
    std::function<QCoro::Task<void>()> passo = [self, ui, assunto]() -> QCoro::Task<void> {
        // One confirmation serves both actions: after a code accepted for the restore, the reset
        // does not ask again.
        if (self->emailConfirmado) co_return;
        // A code already sent is used again, so closing the dialog and coming back does not cost
        // another e-mail.
        if (!self->codigo) {
            QCoro::Task<QString> envio = self->enviarEmail(assunto);
            co_await std::move(envio);
        }
        // The resend also goes through enviarEmail, so it obeys the same limit and leaves the new
        // code in the controller for the next opening of the dialog.
        std::function<QCoro::Task<QString>()> reenviar = [self, assunto]() -> QCoro::Task<QString> {
            QCoro::Task<QString> envio = self->enviarEmail(assunto);
            QString novo = co_await std::move(envio);
            co_return novo;
        };
        const QString codigoAtual = self->codigo.value_or(QString());
        const QString emailEmpresa = self->email.value_or(QString());
        QCoro::Task<bool> dialogo = ui->confirmarCodigo(codigoAtual, emailEmpresa, reenviar, self->tentativas_);
        self->emailConfirmado = co_await std::move(dialogo);
    };
    QCoro::Task<void> enviando = ui->inProgress(QStringLiteral("Enviando e-mail..."), passo);
    co_await std::move(enviando);
    co_return emailConfirmado;
}

QCoro::Task<void> ErroInicializacaoAppController::restaurarDbCorrompido(std::shared_ptr<IErroInicializacaoAppUi> ui)
{
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto service = service_;
        std::function<QCoro::Task<void>()> reparo = [service]() -> QCoro::Task<void> {
            std::function<void()> work = [service] { service->restaurarBancoDeDadosCorrompido(); };
            QCoro::Task<void> rodando = Background::run(work);
            co_await std::move(rodando);
        };
        QCoro::Task<void> rodando = ui->inProgress(QStringLiteral("Restaurando o banco de dados..."), reparo);
        co_await std::move(rodando);
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled outside the catch block because both dialogs have to be awaited.
    if (failure) {
        QCoro::Task<void> erro = ui->showError(failure);
        co_await std::move(erro);
    } else {
        QCoro::Task<void> ok = ui->showSuccess(QStringLiteral("Banco de dados restaurado com sucesso"));
        co_await std::move(ok);
    }
    // Either way the start-up runs again on whatever file is in place now; after this dialog's
    // event has finished, since the restart deletes every screen.
    QTimer::singleShot(0, qApp, [restart = reiniciarAplicativo] {
        // The function was copied into the closure, so it can run after the controller is gone. An
        // empty one means no restart.
        if (restart) restart();
    });
}

QCoro::Task<void> ErroInicializacaoAppController::redefinirDados(std::shared_ptr<IErroInicializacaoAppUi> ui)
{
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto app = appController_;
        std::function<QCoro::Task<void>()> limpar = [app]() -> QCoro::Task<void> {
            QCoro::Task<void> reset = app->renomearBancoLocal();
            co_await std::move(reset);
        };
        QCoro::Task<void> rodando = ui->inProgress(QStringLiteral("Limpando os dados locais..."), limpar);
        co_await std::move(rodando);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure ends here: the caller sees the task complete normally in both cases. A success
    // shows no message of its own.
    if (failure) {
        QCoro::Task<void> erro = ui->showError(failure);
        co_await std::move(erro);
    }
}

QString ErroInicializacaoAppController::toString() const
{
    return QStringLiteral("loading: ") + (loading.value() ? QStringLiteral("true") : QStringLiteral("false"));
}
