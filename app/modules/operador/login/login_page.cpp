/*
 * Builds the login card and runs its flows: signing in, forgetting a remembered user and resetting
 * a password. The controller holds the chosen user, the password visibility and the new-account
 * mode; refresh() copies that state into the widgets, so it has to run after a change to it.
 * loginTexto_ carries the chosen login from carregar() or escolher() to the actions. The actions
 * are coroutines that may resume after the page is gone, so they test a QPointer before using
 * members again. ocupado_ is shared by entrar() and redefinirSenha(): neither starts while the
 * other is in its loading step.
 */
#include "modules/operador/login/login_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/operador/components/confirmar_email_dialog.h"
#include "modules/operador/login/login_controller.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/module/router.h"
#include "shared/stores/observable.h"

LoginPage::LoginPage(std::shared_ptr<LoginController> controller, std::weak_ptr<Router> router, bool irParaRelatorios,
                     QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), router_(std::move(router))
{
    setObjectName(QStringLiteral("LoginPage"));
    // The card follows the page's size (ajustarCard), so the page never holds the window open.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("loginCard"));
    card_->setStyleSheet(QStringLiteral("#loginCard { background: white; border-radius: 16px; border: 1px solid #ddd; }"));
    outer->addWidget(card_, 0, Qt::AlignCenter);

    auto* col = new QVBoxLayout(card_);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(12);
    auto* ola = new QLabel(QStringLiteral("Olá!"), card_);
    ola->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700;"));
    auto* escolha = new QLabel(QStringLiteral("Escolha um usuário."), card_);
    col->addWidget(ola);
    col->addWidget(escolha);
    col->addSpacing(8);

    usuarios_ = new QComboBox(card_);
    usuarios_->setObjectName(QStringLiteral("usuarios"));
    col->addWidget(usuarios_);
    // activated fires only when the user picks an item, so the setCurrentIndex call in refresh()
    // never comes back into escolher().
    connect(usuarios_, &QComboBox::activated, this, &LoginPage::escolher);

    senhaEdit_ = new QLineEdit(card_);
    SenhaFormFieldOptions o;
    o.edit = senhaEdit_;
    o.required = true;
    o.showToggle = true;
    // The controller owns the visibility flag, so the field is set from its value after the flip.
    // senha_ is assigned further down, which works because the lambda reads it through this at
    // click time.
    o.onToggle = [this] {
        controller_->setMostrarSenha();
        senha_->setObscured(!controller_->mostrarSenha());
    };
    o.onSubmitted = [this] { detach(entrar()); };
    senha_ = new SenhaFormFieldWidget(o, card_);
    col->addWidget(senha_);

    auto* linha = new QHBoxLayout;
    lembrar_ = new QCheckBox(QStringLiteral("Lembrar senha"), card_);
    connect(lembrar_, &QCheckBox::toggled, this, [this](bool v) { controller_->setLembrarLogin(v); });
    esquecer_ = new QPushButton(QStringLiteral("Esquecer senha"), card_);
    esquecer_->setFlat(true);
    connect(esquecer_, &QPushButton::clicked, this, [this] { detach(esquecerSenha()); });
    redefinir_ = new QPushButton(QStringLiteral("Redefinir senha"), card_);
    redefinir_->setObjectName(QStringLiteral("redefinirSenha"));
    redefinir_->setFlat(true);
    connect(redefinir_, &QPushButton::clicked, this, [this] { detach(redefinirSenha()); });
    linha->addWidget(lembrar_);
    linha->addWidget(esquecer_);
    linha->addStretch();
    linha->addWidget(redefinir_);
    col->addLayout(linha);

    entrar_ = new ButtonWidget([this] { detach(entrar()); }, QStringLiteral("Entrar"), card_);
    col->addWidget(entrar_);
    col->addStretch();  // the form starts at the top of the fixed-height large card
    setTabOrder(usuarios_, senhaEdit_);
    setTabOrder(senhaEdit_, entrar_);
    setTabOrder(entrar_, redefinir_);

    controller_->irParaRelatorios = irParaRelatorios;
    // The zero timer delays loading until the event loop runs, after construction has ended. With
    // this as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { carregar(); });
}

LoginPage::~LoginPage() = default;

void LoginPage::carregar()
{
    // Not awaited: load() goes ahead without waiting for the synchronisation to finish stopping.
    detach(controller_->pararSincronizacao());
    try {
        controller_->load();
    } catch (...) {
        detach(ErrorDialog::show(this, std::current_exception()));
    }
    // Also reached after a failed load, so the fields then show whatever selection the controller
    // holds, or stay empty without one.
    const auto logado = controller_->operadorLogado();
    loginTexto_ = logado ? logado->login : QString();
    senhaEdit_->setText(logado ? logado->senha : QString());
    refresh();
}

void LoginPage::refresh()
{
    // Clearing and refilling would otherwise send index change signals for half-built lists.
    const QSignalBlocker bloqueio(usuarios_);
    usuarios_->clear();
    const auto logado = controller_->operadorLogado();
    int atual = -1;
    for (const LoginStore& s : controller_->operadores()) {
        // count() is read before addItem, so it equals the index this row is about to get. If two
        // rows share the login the later one wins: "ana", "bia", "ana" with "ana" selected gives
        // 2.
        if (logado && s.login == logado->login) atual = usuarios_->count();
        usuarios_->addItem(s.login);
    }
    // Needed even for -1, because adding the first item to an empty combo box selects it by
    // itself.
    usuarios_->setCurrentIndex(atual);
    const bool nova = controller_->usarNovaConta();
    senha_->setPlaceholder(!nova);
    senha_->setObscured(!controller_->mostrarSenha());
    lembrar_->setVisible(nova);
    lembrar_->setChecked(controller_->lembrarLogin());
    esquecer_->setVisible(!nova);
}

void LoginPage::escolher(int index)
{
    // refresh() adds the items in the order of this list, so a combo box index is also an index
    // into it. Sorting or filtering only one of them would select the wrong user.
    const auto& lista = controller_->operadores();
    if (index < 0 || index >= static_cast<int>(lista.size())) return;
    controller_->setOperadorSelecionado(lista[index]);
    const auto logado = controller_->operadorLogado();
    senhaEdit_->setText(logado ? logado->senha : QString());
    loginTexto_ = logado ? logado->login : QString();
    refresh();
}

QCoro::Task<void> LoginPage::entrar()
{
    if (ocupado_) co_return;
    ocupado_ = true;
    QPointer<LoginPage> self(this);
    controller_->setLogin(loginTexto_);
    controller_->setSenha(senhaEdit_->text());
    // A shared copy keeps the controller alive if the page is destroyed during the wait; it is
    // also read after the wait.
    auto controller = controller_;
    const bool valido = senha_->validate();
    QString rota;
    std::exception_ptr erro;
    if (valido) {
        try {
            // The lambda's captures live in the closure and not in the coroutine it starts, so
            // passo has to be a named object that outlives the awaited task.
            std::function<QCoro::Task<QString>(LoadingDialogController&)> passo =
                [controller](LoadingDialogController&) -> QCoro::Task<QString> { co_return controller->realizarLogin(); };
            rota = co_await LoadingDialog::inProgress<QString>(this, QStringLiteral("Realizando login..."), passo);
        } catch (...) {
            // co_await is not allowed inside a catch block, so the exception is kept and shown
            // further down.
            erro = std::current_exception();
        }
    }
    // Must come before ocupado_ is written, since that is a member of a page that may no longer
    // exist.
    if (!self) co_return;
    ocupado_ = false;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    // Covers a password field that failed validation, where the login step never ran, as well as a
    // login that gave no route.
    if (rota.isEmpty()) co_return;
    if (auto router = router_.lock()) {
        if (controller->irParaRelatorios) router->pushReplacement(rota);
        else router->navigate(rota);
    }
}

QCoro::Task<void> LoginPage::esquecerSenha()
{
    QPointer<LoginPage> self(this);
    const bool sim = co_await ConfirmDialog::confirm(this, QStringLiteral("Esquecer senha"),
                                                      QStringLiteral("Deseja realmente esquecer esta senha?"));
    if (!sim || !self) co_return;
    std::exception_ptr erro;
    try {
        controller_->esquecerOperador(loginTexto_, senhaEdit_->text());
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    if (!self) co_return;
    const auto logado = controller_->operadorLogado();
    loginTexto_ = logado ? logado->login : QString();
    senhaEdit_->setText(logado ? logado->senha : QString());
    // Set before refresh(), which reads this mode to swap the "Esquecer senha" button for the
    // "Lembrar senha" box.
    controller_->setUsarNovaConta(true);
    refresh();
}

void LoginPage::ajustarCard()
{
    const QSize s = size();
    pequeno_ = s.width() < kLarguraMinimaGrande;
    if (pequeno_) {
        card_->setFixedWidth(qMax(200, s.width() - 32));
        // Lifts the height limits that setFixedSize left behind when the page was large before;
        // without this the card would keep its old height.
        card_->setMinimumHeight(0);
        card_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // The card takes about half the width, or more when that is under 650. A page 1400 wide gives
    // 736; one 1000 wide would give 526, so 1000 / 1.3 = 769 is used. Height works alike: 900
    // gives 600, while 800 would give 533 and so becomes 666.
    double largura = s.width() / 1.9;
    if (largura < 650) largura = s.width() / 1.3;
    double altura = s.height() / 1.5;
    if (altura < 600) altura = s.height() / 1.2;
    card_->setFixedSize(static_cast<int>(largura), static_cast<int>(altura));
}

void LoginPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ajustarCard();
}

QCoro::Task<void> LoginPage::redefinirSenha()
{
    if (ocupado_) co_return;
    ocupado_ = true;
    QPointer<LoginPage> self(this);
    auto controller = controller_;
    // Copied before the first wait, so choosing another user meanwhile does not change whose
    // password is reset.
    const QString login = loginTexto_;
    OperadorDto operador;
    QString codigo;
    std::exception_ptr erro;
    try {
        std::function<QCoro::Task<QString>(LoadingDialogController&)> passo =
            [controller, login, &operador](LoadingDialogController&) -> QCoro::Task<QString> {
            // Written by reference into this coroutine's frame, which stays alive while passo is
            // awaited. If the lookup throws, no e-mail is requested.
            operador = controller->getOperador(login);
            QCoro::Task<QString> envio = controller->enviarEmail();
            co_return co_await std::move(envio);
        };
        codigo = co_await LoadingDialog::inProgress<QString>(this, QStringLiteral("Verificando e-mail.."), passo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    ocupado_ = false;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    std::weak_ptr<IToastHost> avisos = avisos_;
    // Read after the send, because the controller only knows the address from its last read for a
    // send.
    const QString email = controller->emailEmpresa();
    ConfirmarEmailDialog::Reenviar reenviar = [controller]() -> QCoro::Task<QString> {
        QCoro::Task<QString> envio = controller->enviarEmail();
        co_return co_await std::move(envio);
    };
    const bool confirmado = co_await ConfirmarEmailDialog::show(this, codigo, email, reenviar, nullptr, avisos);
    if (!confirmado || !self) co_return;
    // The strong reference keeps the router alive while the recovery page is open.
    auto router = router_.lock();
    if (!router) co_return;
    QCoro::Task<QVariant> pagina = router->push(QStringLiteral("/operador/recuperar_senha"), {{QStringLiteral("operador"), QVariant::fromValue(operador)}});
    co_await std::move(pagina);
    // The outcome is judged by the session and not by a result from the pushed page: no operator
    // in session means the password was not changed. From here only locals are used unless self
    // still holds.
    const std::optional<OperadorDto> logado = controller->operadorEmSessao();
    if (!logado) {
        if (self) co_await ErrorDialog::show(this, QStringLiteral("Sua senha não foi alterada."));
        co_return;
    }
    router->pushReplacement(logado->funcao == EnumFuncaoOperador::admin ? QStringLiteral("/dashboard/") : QStringLiteral("/pdv/"));
}
