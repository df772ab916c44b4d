#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/operador/components/confirmar_email_dialog.h"
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_service.h"
#include "shared/classes/page_ui.h"
#include "shared/stores/observable.h"

class IEstadoAplicacao;

// What the error screen's actions ask of their page besides the standard questions: the
// success message and the verification-code dialog.
class IErroInicializacaoAppUi : public IPageUi {
public:
    using Tentativas = ConfirmarEmailDialog::Tentativas;
    virtual QCoro::Task<void> showSuccess(const QString& message) = 0;
    // True only when the code typed is `codigo`; `reenviar` sends a new e-mail and gives its code.
    virtual QCoro::Task<bool> confirmarCodigo(const QString& codigo, const QString& email,
                                              std::function<QCoro::Task<QString>()> reenviar,
                                              std::shared_ptr<Tentativas> tentativas) = 0;
};

// The state of the start-up error screen: what it read of the broken installation, and the
// verification code shared by the restore and the reset for as long as the screen is open.
class ErroInicializacaoAppController : public std::enable_shared_from_this<ErroInicializacaoAppController> {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kLimiteReenvios = 3;
    static constexpr int kJanelaReenvioMinutos = 60;

    ErroInicializacaoAppController(std::shared_ptr<ErroInicializacaoAppService> service,
                                   std::shared_ptr<IEstadoAplicacao> appController);

    Observable<bool> loading{true};
    int qtdReenvioEmailRestaurarBackup = 0;
    std::optional<QDateTime> dataHoraUltimoReenvioEmailRestaurarBackup;
    std::optional<QString> cpfCnpj;
    std::optional<QString> email;
    std::optional<QString> codigo;
    std::optional<int> qtdDadosSincronizacao;
    bool emailConfirmado = false;

    // Reads the resend count, the company's CPF/CNPJ and e-mail and the queued changes.
    QCoro::Task<void> load();
    // Sends a verification e-mail within the resend limit and gives its code.
    QCoro::Task<QString> enviarEmail(QString assunto);
    // Refuses a fourth e-mail within the hour; once the hour is over the count starts again.
    void verificaQtdReenviarEmail();
    // Both the company's e-mail and CPF/CNPJ are known: the protected actions ask for a code.
    bool exigeConfirmacaoEmail() const;
    // The verification step of the restore and the reset: true when the action may go on. The
    // page may go while an action runs; `ui` answers for it until then.
    QCoro::Task<bool> confirmarEmail(std::shared_ptr<IErroInicializacaoAppUi> ui, QString assunto);
    // The repair behind the loading dialog, its outcome shown, then the restart in every case.
    QCoro::Task<void> restaurarDbCorrompido(std::shared_ptr<IErroInicializacaoAppUi> ui);
    // The reset of the local data behind the loading dialog; a failure is shown here.
    QCoro::Task<void> redefinirDados(std::shared_ptr<IErroInicializacaoAppUi> ui);

    // Rebuilds the screens from the root; replaced by tests.
    std::function<void()> reiniciarAplicativo;
    // Where "now" of the resend limit comes from; the system clock when empty.
    Clock relogio;

    QString toString() const;

private:
    QDateTime agora() const { return relogio ? relogio() : QDateTime::currentDateTime(); }

    std::shared_ptr<ErroInicializacaoAppService> service_;
    std::shared_ptr<IEstadoAplicacao> appController_;
    // Wrong tries of the current code, across every opening of the code dialog.
    std::shared_ptr<ConfirmarEmailDialog::Tentativas> tentativas_ = std::make_shared<ConfirmarEmailDialog::Tentativas>();
};
