/*
 * Shows the account switch and the payment methods, and runs activation, saving and leaving as
 * coroutines over the controller. A user's click changes the controller's stores first, and
 * preencher() then redraws the widgets from them, so the stores decide what is shown. Switching on
 * without a token goes through the activation dialog, which exchanges a code for one. Coroutines
 * that outlive a dialog keep the controller by shared_ptr and watch the page through a QPointer,
 * because the page may be destroyed while they are suspended.
 */
#include "modules/administrativo/config_conta_digital/conta_digital_config_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "modules/administrativo/config_conta_digital/conta_digital_config_controller.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "shared/api/service_urls.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/ativacao_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/plugins/desktop_share_services.h"
#include "utilvano/masked/text_input_formatter.h"

namespace {

// Letters and digits only, at most six, upper case: the activation code as the panel shows it.
class CodigoAtivacaoFormatter : public utilvano::TextInputFormatter {
public:
    // Rebuilds the whole text on each edit and puts the caret at the end. Typing or pasting
    // "ab-12c3d" gives "AB12C3": the hyphen is skipped, letters are raised and the seventh valid
    // character is dropped. The limit of 128 keeps out accented letters and non-Latin digits,
    // which isLetterOrNumber() alone would accept.
    utilvano::TextEditValue formatEditUpdate(const utilvano::TextEditValue&, const utilvano::TextEditValue& novo) override
    {
        QString t;
        for (QChar c : novo.text)
            if (c.unicode() < 128 && c.isLetterOrNumber() && t.size() < 6) t += c.toUpper();
        return utilvano::TextEditValue::caretAtEnd(t);
    }
};

// A tap outside does not close the activation, Escape does (as its cancel button).
class EscapeCancela : public QObject {
public:
    // The dialog is also the parent, so the filter is destroyed with it and dialog_ needs no
    // separate check.
    explicit EscapeCancela(AtivacaoDialog* dialog) : QObject(dialog), dialog_(dialog) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning false passes the event on to its usual handling. Repeats from a held key are
        // ignored, so only a fresh press dismisses the dialog.
        if (key->key() != Qt::Key_Escape || key->isAutoRepeat()) return false;
        dialog_->dismiss();
        return true;
    }

private:
    AtivacaoDialog* dialog_;
};

// The widget is returned without a parent; the activation dialog receives it as its header.
QWidget* explicacao()
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    for (const QString& t : {QStringLiteral("Crie uma conta para ter acesso às opções de pagamento online no Catálogo."),
                             QStringLiteral("Com isso, você poderá:"), QStringLiteral("- Gerenciar seus pagamentos online em um só lugar."),
                             QStringLiteral("- Oferecer aos seus clientes opções de pagamento, como cartão de crédito e Pix.")}) {
        auto* l = new QLabel(t);
        l->setWordWrap(true);
        col->addWidget(l);
    }
    return box;
}

// True only when the confirm button was pressed. Closing the dialog in another way that yields no
// value gives an invalid QVariant, which counts as a refusal.
QCoro::Task<bool> ativacaoPixDialog(QWidget* context)
{
    auto* texto = new QLabel(QStringLiteral("Para habilitar o Pix na Conta Digital, o Pix configurado no sistema, sem confirmação "
                                            "automática, será desabilitado para o Catálogo Online."));
    texto->setWordWrap(true);
    auto* icone = new QLabel;
    AppIcons::setOn(icone, AppIcons::Kind::warning, AppTheme::primary(), 28);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Atenção!");
    o.titleIcon = icone;
    o.width = 500;
    o.isConfirmation = true;
    o.key = QStringLiteral("ContaDigitalAtivacaoPixDialog");
    o.actions << DialogAction::text(QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("btn confirmar"));
    auto* d = new DefaultDialog(context, texto, o);
    const QVariant r = co_await d->showAndWait();
    co_return r.isValid() && r.toBool();
}

}  // namespace

ContaDigitalConfigPage::ContaDigitalConfigPage(std::shared_ptr<ContaDigitalConfigController> controller, IUrlOpener* urls, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), urls_(urls)
{
    setObjectName(QStringLiteral("ContaDigitalConfigPage"));
    // Without an injected opener the page creates its own. urls_ is the pointer used everywhere,
    // while ownUrls_ only holds ownership, so an injected opener must outlive the page.
    if (!urls_) {
        ownUrls_ = std::make_unique<DesktopUrlOpener>();
        urls_ = ownUrls_.get();
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    salvarBtn_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Salvar"));
    // The slot cannot await, so the coroutine is detached; salvar() therefore has to report its
    // own errors.
    connect(salvarBtn_, &QToolButton::clicked, this, [this] { detach(salvar()); });
    root->addWidget(new AppBarWidget(QStringLiteral("Conta Digital"), {{salvarBtn_}, nullptr, nullptr, true}));

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("contaDigitalCard"));
    card->setStyleSheet(QStringLiteral("QFrame#contaDigitalCard { background: white; border-radius: 12px; }"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    habilitar_ = new QCheckBox(QStringLiteral("Habilitar"));
    habilitar_->setObjectName(QStringLiteral("switch habilitar"));
    col->addWidget(habilitar_);
    auto* sub = new QLabel(QStringLiteral("Use a Conta Digital para receber pagamentos pelo Catálogo Online."));
    sub->setWordWrap(true);
    col->addWidget(sub);
    acessar_ = new QPushButton(QStringLiteral("Acessar Conta Digital"));
    acessar_->setObjectName(QStringLiteral("btn acessar conta digital"));
    acessar_->setProperty("variant", "text");
    acessar_->setIcon(AppIcons::icon(AppIcons::Kind::payments, AppTheme::secondary()));
    connect(acessar_, &QPushButton::clicked, this, [this] { urls_->open(QUrl(ServiceUrls::contaDigitalUrl())); });
    col->addWidget(acessar_, 0, Qt::AlignLeft);
    auto* linha = new QFrame;
    linha->setFrameShape(QFrame::HLine);
    col->addWidget(linha);
    formasTitulo_ = new QLabel(QStringLiteral("Formas de pagamento"));
    col->addWidget(formasTitulo_);
    cartao_ = new QCheckBox(QStringLiteral("Cartão"));
    cartao_->setObjectName(QStringLiteral("check cartao"));
    pix_ = new QCheckBox(QStringLiteral("Pix"));
    pix_->setObjectName(QStringLiteral("check pix"));
    col->addWidget(cartao_);
    col->addWidget(pix_);

    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(new CenterBox(card, BoxBehavior::cardDinamico, {16, 16, 16, 16}, {0, 0, 0, 0}));
    hl->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(holder);
    root->addWidget(scroll, 1);

    connect(habilitar_, &QCheckBox::toggled, this, [this](bool v) {
        // toggled is also emitted by setChecked(), so changes made by the page itself have to be
        // told apart from the user's.
        if (preenchendo_) return;
        // The box follows the store, which the activation may leave unchanged.
        preenchendo_ = true;
        habilitar_->setChecked(controller_->config->habilitado);
        preenchendo_ = false;
        // Receives the value the user asked for, not the one the box shows again by now.
        detach(alterarHabilitado(v));
    });
    // Both method boxes share this handler. The edit goes to the store at once, and the refill
    // afterwards makes the boxes show what the store really holds.
    auto forma = [this](QCheckBox* box, EnumCatalogoFormaPagamento f) {
        connect(box, &QCheckBox::toggled, this, [this, f](bool v) {
            if (preenchendo_) return;
            if (v) controller_->config->addCatalogoFormaPagamento(f);
            else controller_->config->removeCatalogoFormaPagamento(f);
            controller_->formChanged = true;
            preencher();
        });
    };
    forma(cartao_, EnumCatalogoFormaPagamento::cartao);
    forma(pix_, EnumCatalogoFormaPagamento::pix);
    preencher();
}

ContaDigitalConfigPage::~ContaDigitalConfigPage() = default;

// Copies the store into the widgets, and has to run after a change to it made outside the boxes.
// With the account disabled the methods stay ticked as stored but cannot be edited.
void ContaDigitalConfigPage::preencher()
{
    const ContaDigitalConfigStore& c = *controller_->config;
    // Without the flag, each setChecked() below that changes a box would run its handler, writing
    // back to the store and marking the form as changed.
    preenchendo_ = true;
    habilitar_->setChecked(c.habilitado);
    acessar_->setEnabled(c.habilitado);
    formasTitulo_->setEnabled(c.habilitado);
    cartao_->setChecked(c.tem(EnumCatalogoFormaPagamento::cartao));
    pix_->setChecked(c.tem(EnumCatalogoFormaPagamento::pix));
    cartao_->setEnabled(c.habilitado);
    pix_->setEnabled(c.habilitado);
    preenchendo_ = false;
}

// Three cases: switching on with a token already held only sets the flag; switching on without one
// checks the company data and opens the activation; switching off clears the flag and keeps the
// token, so a later switch-on needs no new code.
QCoro::Task<void> ContaDigitalConfigPage::alterarHabilitado(bool valor)
{
    QPointer<ContaDigitalConfigPage> self(this);
    auto c = controller_;
    bool incompleto = false;
    // C++ does not allow co_await inside a catch handler, so the error is kept here and shown
    // after the try block.
    std::exception_ptr erro;
    try {
        if (valor && !c->config->token.isEmpty()) c->config->setHabilitado(true);
        else if (valor) {
            c->validar();
            co_await ativar();
        } else {
            c->config->setHabilitado(false);
        }
        // A cancelled first activation leaves the token empty, so it does not mark the form as
        // changed.
        if (!c->config->token.isEmpty()) c->formChanged = true;
    } catch (const DadosEmpresaIncompletoException&) {
        incompleto = true;
    } catch (...) {
        erro = std::current_exception();
    }
    // The activation may have suspended for long enough for the page to go away; no member may be
    // touched before this check.
    if (!self) co_return;
    preencher();
    if (erro) co_await ErrorDialog::show(this, erro);
    if (incompleto) {
        const bool ok = co_await ConfirmDialog::confirm(
            this, QString(),
            QStringLiteral("Para habilitar a confirmação automática de pagamento é necessário preencher o endereço completo nos dados da empresa."),
            QStringLiteral("OK"), QStringLiteral("CONFIGURAR"));
        // The negative answer is the one labelled "CONFIGURAR", so false leads to the company
        // data. The page is checked again because the dialog suspended too.
        if (!ok && self) co_await abrirDadosEmpresa();
    }
}

QCoro::Task<void> ContaDigitalConfigPage::abrirDadosEmpresa()
{
    // Without a router around the page nothing is opened.
    if (Router* r = Router::of(this)) (void)co_await r->push(QStringLiteral("/dados_empresa/"));
}

// Returns once the dialog closes, whatever the outcome. The result is found in the controller's
// config, where the confirmation stores the token and enables the account.
QCoro::Task<void> ContaDigitalConfigPage::ativar()
{
    auto c = controller_;
    AtivacaoDialog::Options o;
    o.title = QStringLiteral("Ativar Conta Digital");
    o.header = explicacao();
    o.textoAntesLink = QStringLiteral("Acesse a URL abaixo para ativar a sua Conta Digital.");
    o.link = c->painelUrl(true);
    o.textoDepoisLink = QStringLiteral("Para concluir a ativação, informe o código gerado na plataforma.");
    o.formatters = {std::make_shared<CodigoAtivacaoFormatter>()};
    o.urls = urls_;
    o.onConfirm = [c](AtivacaoDialog& d) {
        QPointer<AtivacaoDialog> dialogo(&d);
        const QString codigo = d.edit()->text();
        // The values are passed as parameters rather than captured. Parameters are moved into the
        // coroutine's frame, while captures live in the temporary lambda object, which is gone
        // before the first suspended step resumes.
        detach([](std::shared_ptr<ContaDigitalConfigController> c, QPointer<AtivacaoDialog> dialogo, QString codigo) -> QCoro::Task<void> {
            std::exception_ptr erro;
            try {
                if (codigo.trimmed().isEmpty()) throw AppException(QStringLiteral("Código de ativação não preenchido"));
                // The formatter already stops at six characters, so this amounts to exactly six:
                // "AB12" is refused before any request is made.
                if (codigo.size() < 6) throw AppException(QStringLiteral("Código de ativação deve conter 6 dígitos."));
                // The captures of this coroutine lambda live in op, a local that lasts until the
                // await below has finished.
                std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c, codigo](LoadingDialogController&) -> QCoro::Task<void> {
                    const QString token = co_await c->registrarAplicativo(codigo);
                    c->config->token = token;
                    // A token of blanks only does not enable the account.
                    if (!token.trimmed().isEmpty()) c->config->setHabilitado(true);
                };
                QCoro::Task<void> t = LoadingDialog::inProgress<void>(dialogo, QStringLiteral("Autenticando com a conta digital..."), op);
                co_await std::move(t);
            } catch (...) {
                erro = std::current_exception();
            }
            if (!dialogo) co_return;
            // After an error the dialog is not closed here, so the user can correct the code; only
            // success closes it.
            if (erro) co_await ErrorDialog::show(dialogo, erro);
            else dialogo->closeWith(true);
        }(c, dialogo, codigo));
    };
    auto* d = new AtivacaoDialog(this, std::move(o));
    d->setObjectName(QStringLiteral("ContaDigitalAtivacaoDialog"));
    d->setBarrierDismissible(false);
    d->installEventFilter(new EscapeCancela(d));
    (void)co_await d->showAndWait();
}

// Settles the conflict between the two Pix settings, saves under a progress dialog, and closes the
// page with the saved store as its result.
QCoro::Task<void> ContaDigitalConfigPage::salvar()
{
    QPointer<ContaDigitalConfigPage> self(this);
    auto c = controller_;
    std::exception_ptr erro;
    try {
        if (c->config->pixHabilitado() && c->pixConfig->catalogoHabilitado) {
            const bool confirmado = co_await ativacaoPixDialog(this);
            // A refusal ends here, before anything has been changed or stored.
            if (!confirmado || !self) co_return;
            // Changes only the controller's copy; it reaches the database in the second step of
            // save().
            c->pixConfig->setCatalogoHabilitado(false);
        }
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) -> QCoro::Task<void> {
            co_await c->save();
        };
        QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando configuração da Conta Digital..."), op);
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    // The page is popped only while it is still on top; otherwise the pop would close another
    // page.
    if (Router* r = Router::of(this); r && r->currentPage() == this) r->pop(QVariant::fromValue(c->config));
}

// The answer must be immediate but the question to the user is not, so leaving is refused and
// sair() pops the page itself later. saindo_ keeps repeated attempts from opening a second sheet.
bool ContaDigitalConfigPage::podeSair()
{
    if (!controller_->formChanged) return true;
    if (!saindo_) detach(sair());
    return false;
}

QCoro::Task<void> ContaDigitalConfigPage::sair()
{
    QPointer<ContaDigitalConfigPage> self(this);
    saindo_ = true;
    bool salvo = false;
    auto c = controller_;
    FormConfirmationWidget sheet;
    // salvo can be captured by reference because sair() stays suspended in sheet.show(), with its
    // locals alive, while the save runs.
    sheet.onSave = [self, c, &salvo]() -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            co_await c->save();
            salvo = true;
        } catch (...) {
            erro = std::current_exception();
        }
        if (erro && self) co_await ErrorDialog::show(self, erro);
    };
    const bool descartar = co_await sheet.show(this);
    if (!self) co_return;
    saindo_ = false;
    Router* r = Router::of(this);
    if (!r || r->currentPage() != this) co_return;
    if (descartar) {
        // Cleared before the pop, so that podeSair() would answer true if asked again.
        c->formChanged = false;
        r->pop();
    } else if (salvo) {
        r->pop(QVariant::fromValue(c->config));
    }
}
