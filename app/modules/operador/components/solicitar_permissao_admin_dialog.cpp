/*
 * Asks for an administrator's login and password and logs the outcome. Each request gets its own
 * controller, whose load tries to write a not-granted row before the dialog opens. The fields copy
 * their text into that controller, and submeter has permitir check it and save the entry as
 * granted. Exceptions carry a refusal back to submeter, which shows the error and leaves the
 * dialog open, or closes it once the tries are spent.
 */
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"

#include <cstdio>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "modules/operador/services/operador_service.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/exceptions/app_exception.h"
#include "shared/stores/observable.h"
#include "utilvano/validators/input_validator.h"

SolicitarPermissaoAdminDialogController::SolicitarPermissaoAdminDialogController(
    std::shared_ptr<IOperadorService> operadores, std::shared_ptr<ILogAutenticacaoService> log,
    std::optional<QString> idOperadorLogado)
    : operadores_(std::move(operadores)), log_(std::move(log)), idOperadorLogado_(std::move(idOperadorLogado))
{
}

void SolicitarPermissaoAdminDialogController::load(EnumTipoAutenticacao tipo)
{
    // The entry starts as refused, so a dialog that is cancelled still leaves its trace when the
    // save works.
    logDto_ = LogAutenticacaoDto::novo(QStringLiteral("Permissão não concedida."), idOperadorLogado_.value_or(QString()), tipo);
    try {
        // The returned record replaces the draft, so a later grant builds on what the service gave
        // back.
        logDto_ = log_->saveOrUpdate(logDto_);
    } catch (const AppException& e) {
        // The grant writes the row later; the dialog stays usable.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        // The assignment did not happen, so logDto_ is still the draft; it must not carry a
        // creation time for a row that was not written.
        logDto_.base.dataHoraCriado.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        logDto_.base.dataHoraCriado.reset();
    }
}

void SolicitarPermissaoAdminDialogController::permitir(const QString& detalhes)
{
    bool admin = false;
    try {
        // Both a throw and a plain false count as a wrong try; the throw is passed on so its own
        // message reaches the user.
        admin = operadores_->permitirAcesso(login_, senha_);
    } catch (...) {
        ++tentativas_;
        throw;
    }
    if (!admin) {
        ++tentativas_;
        throw AppException(QStringLiteral("Esse usuário não é um administrador."));
    }
    // The check above gives only a yes or no, so the record is fetched for the id of the
    // authorising operator.
    const std::optional<OperadorDto> autorizador = operadores_->getByLoginAndSenha(login_, senha_);
    if (!autorizador) throw AppException(QStringLiteral("Login ou senha inválidos."));
    // Works on a copy: if the save throws, logDto_ stays not granted and the next try starts from
    // it. The exception also leaves permitir, so access is not given without its log entry.
    LogAutenticacaoDto concedido = logDto_;
    concedido.autorizada = true;
    concedido.idOperadorAutorizador = autorizador->base.id;
    concedido.detalhes = detalhes;
    logDto_ = log_->saveOrUpdate(concedido);
}

QString SolicitarPermissaoAdminDialogController::toString() const
{
    // Shows only the toggle; the typed login and password do not appear in this text.
    return QStringLiteral("mostrarSenha: ") + (mostrarSenha_ ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace {
DefaultDialogOptions opcoes(std::optional<QString> titulo, std::function<void(DefaultDialog&)> permitir)
{
    DefaultDialogOptions o;
    o.title = titulo.value_or(QStringLiteral("Sem permissão"));
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.actions = {DialogAction::text(QStringLiteral("PERMITIR"), std::move(permitir), QStringLiteral("permitir"))};
    o.width = 420;
    return o;
}
}  // namespace

SolicitarPermissaoAdminDialog::SolicitarPermissaoAdminDialog(QWidget* context,
                                                             std::shared_ptr<SolicitarPermissaoAdminDialogController> controller,
                                                             QString detalhes, const QString& mensagem,
                                                             std::optional<QString> titulo)
    : DefaultDialog(context, new QWidget, opcoes(std::move(titulo), [this](DefaultDialog&) { detach(submeter()); })),
      controller_(std::move(controller)),
      detalhes_(std::move(detalhes))
{
    QWidget* c = content();
    auto* col = new QVBoxLayout(c);
    auto* msg = new QLabel(mensagem, c);
    // Otherwise QLabel could take a message containing tags for rich text.
    msg->setTextFormat(Qt::PlainText);
    msg->setWordWrap(true);
    msg->setObjectName(QStringLiteral("mensagem"));
    col->addWidget(msg);
    col->addWidget(new QLabel(QStringLiteral("Um administrador deverá dar permissão."), c));

    TextFormField::Options lo;
    lo.label = QStringLiteral("Login");
    lo.key = QStringLiteral("login");
    lo.validator = utilvano::InputValidator({}, true);
    login_ = new TextFormField(lo, c);
    col->addWidget(login_);
    // permitir reads the credentials from the controller and not from the fields, so each edit has
    // to be copied there.
    connect(login_->edit(), &QLineEdit::textChanged, this, [this](const QString& t) { controller_->setLogin(t); });

    senhaEdit_ = new QLineEdit(c);
    SenhaFormFieldOptions so;
    so.edit = senhaEdit_;
    so.required = true;
    so.showToggle = true;
    so.onChanged = [this](const QString& t) { controller_->setSenha(t); };
    so.onToggle = [this] {
        // The flag is flipped first and the field then takes its opposite: mostrarSenha going from
        // false to true sets obscured to false.
        controller_->setMostrarSenha();
        senha_->setObscured(!controller_->mostrarSenha());
    };
    so.onSubmitted = [this] { detach(submeter()); };
    senha_ = new SenhaFormFieldWidget(so, c);
    col->addWidget(senha_);
    connect(senhaEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { controller_->setSenha(t); });
    // Enter in the login goes on to the password.
    connect(login_->edit(), &QLineEdit::returnPressed, senhaEdit_, [this] { senhaEdit_->setFocus(); });
    login_->edit()->setFocus();
    // Asks for the focus again on the next pass of the event loop, since the dialog is not yet
    // shown during construction.
    QTimer::singleShot(0, login_->edit(), [e = login_->edit()] { e->setFocus(); });
}

QLineEdit* SolicitarPermissaoAdminDialog::loginEdit() const { return login_->edit(); }

QCoro::Task<void> SolicitarPermissaoAdminDialog::submeter()
{
    // A second Enter or click during a running check is dropped, so one submission cannot count as
    // two tries.
    if (ocupado_ || isClosed()) co_return;
    // Both fields are validated before the results are combined; a short-circuited test would
    // leave the password without its message when the login fails.
    const bool loginOk = login_->validate();
    const bool senhaOk = senha_->validate();
    if (!loginOk || !senhaOk) co_return;
    ocupado_ = true;
    QPointer<SolicitarPermissaoAdminDialog> self(this);
    // Local copies let the work and the code after the await go on without reading members of a
    // dialog that may be gone.
    auto controller = controller_;
    const QString detalhes = detalhes_;
    std::exception_ptr erro;
    try {
        // The bool only fills the template's result type; a refusal arrives as an exception from
        // permitir.
        std::function<QCoro::Task<bool>(LoadingDialogController&)> passo =
            [controller, detalhes](LoadingDialogController&) -> QCoro::Task<bool> {
            controller->permitir(detalhes);
            co_return true;
        };
        co_await LoadingDialog::inProgress<bool>(this, QStringLiteral("Permitindo acesso..."), passo);
    } catch (...) {
        // Kept for later because a catch handler cannot co_await the error dialog.
        erro = std::current_exception();
    }
    if (!self) co_return;
    ocupado_ = false;
    if (!erro) {
        closeWith(true);
        co_return;
    }
    // The fifth wrong try raises the count from 4 to 5, which meets the limit, so the dialog
    // closes without showing that last error.
    if (controller->esgotado()) {
        // Too many wrong tries in one opening: closed unauthorised, the row stays not granted.
        closeWith(false);
        co_return;
    }
    // ocupado_ is already false here, so the user can try again once the error is dismissed.
    co_await ErrorDialog::show(this, erro);
}

QCoro::Task<bool> SolicitarPermissaoAdminDialog::show(QWidget* context,
                                                      std::shared_ptr<SolicitarPermissaoAdminDialogController> controller,
                                                      const QString& detalhes, const QString& mensagem, EnumTipoAutenticacao tipo,
                                                      std::optional<QString> titulo)
{
    // Must run before the dialog can submit, because permitir completes the entry prepared here.
    controller->load(tipo);
    auto* dialog = new SolicitarPermissaoAdminDialog(context, controller, detalhes, mensagem, std::move(titulo));
    const QVariant r = co_await dialog->showAndWait();
    // Cancelling may leave no value, which counts as not granted.
    co_return r.isValid() && r.toBool();
}

SolicitarPermissaoAdmin::SolicitarPermissaoAdmin(std::shared_ptr<IOperadorService> operadores,
                                                 std::shared_ptr<ILogAutenticacaoService> log,
                                                 std::function<std::optional<QString>()> idOperadorLogado)
    : operadores_(std::move(operadores)), log_(std::move(log)), idOperadorLogado_(std::move(idOperadorLogado))
{
}

QCoro::Task<bool> SolicitarPermissaoAdmin::solicitar(QWidget* context, const QString& detalhes, const QString& mensagem,
                                                     EnumTipoAutenticacao tipo, std::optional<QString> titulo)
{
    // A new controller starts the count of tries at zero. The logged operator is asked for on each
    // request, so a change of login is picked up; without a function the id is none.
    auto controller = std::make_shared<SolicitarPermissaoAdminDialogController>(
        operadores_, log_, idOperadorLogado_ ? idOperadorLogado_() : std::nullopt);
    co_return co_await SolicitarPermissaoAdminDialog::show(context, controller, detalhes, mensagem, tipo, std::move(titulo));
}
