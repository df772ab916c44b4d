/*
 * Builds the Pesavio settings screen and turns its clicks into controller calls. The widgets hold
 * no settings of their own: edits go to the controller, and two reactions on its observables
 * redraw the product tiles and the device list. The password field is the exception, being filled
 * from the controller only when loading ends. The actions that open dialogs are coroutines, so
 * after waiting they check through a `QPointer` that the page still exists before using it. They
 * also keep an exception until the catch block is over, since C++ does not allow `co_await` inside
 * a handler.
 */
#include "modules/pesavio/pages/pesavio_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/catalogo_online/components/habilitar_base_dialog.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/companheiros/dispositivos_vinculados_card_widget.h"
#include "modules/companheiros/vinculacao_dispositivo_dialog.h"
#include "modules/pesavio/controllers/pesavio_controller.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

// Its object name matters: the page's constructor finds the button by it.
QToolButton* botaoAjuda()
{
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("ajuda"));
    b->setToolTip(QStringLiteral("Ajuda"));
    b->setAccessibleName(QStringLiteral("Ajuda"));
    b->setIcon(AppIcons::icon(AppIcons::Kind::info, AppTheme::font(), 24));
    b->setAutoRaise(true);
    return b;
}

QWidget* cartao(QWidget* conteudo) { return new CenterBox(conteudo, BoxBehavior::card, QMargins(0, 0, 0, 16)); }

QFrame* divisor()
{
    auto* d = new QFrame;
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return d;
}

QString texto(const std::exception_ptr& e) { return ErrorDialog::textOf(e); }

}  // namespace

// The options are built while the base class is being constructed, before the page's own members
// exist. That is why `onLoaded` only captures `this` and touches the fields when it runs later.
// The base takes a copy of `controller` first; the move into `c_` comes after it.
PesavioPage::PesavioPage(std::shared_ptr<PesavioController> controller, std::function<bool()> nuvemAtiva, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Pesavio"), controller,
                   [this, controller] {
                       ScaffoldForm::Options o;
                       o.actions = {botaoAjuda()};
                       o.onLoaded = [this, controller] {
                           // The reaction on `configStore` does not write this field, so the
                           // stored password has to be put here.
                           senha->edit()->setText(controller->configStore.peek().senha);
                           atualizarProdutos();
                       };
                       return o;
                   }(),
                   parent),
      c_(std::move(controller)),
      nuvemAtiva_(nuvemAtiva ? std::move(nuvemAtiva) : std::function<bool()>([] { return BaseCentralizadaContext::ativada(); }))
{
    setObjectName(QStringLiteral("pesavioPage"));
    // The button was created inside the options above, so it is reached again by name.
    ajuda = findChild<QToolButton*>(QStringLiteral("ajuda"));
    if (ajuda) connect(ajuda, &QToolButton::clicked, this, [this] { AjudaPesavioDialog::show(this); });

    // Authentication.
    auto* autenticacao = new QWidget;
    auto* col = new QVBoxLayout(autenticacao);
    col->setContentsMargins(0, 0, 0, 0);
    auto* titulo = new QLabel(QStringLiteral("Autenticação"));
    titulo->setProperty("role", "titleMedium");
    col->addWidget(titulo);
    SenhaFormFieldOptions s;
    s.required = true;
    s.showToggle = true;
    s.maxLength = 4;
    // The controller answers whether the password is now visible, while the field wants to know
    // whether to hide it, hence the negation: the first click turns false into true and calls
    // `setObscured(false)`.
    s.onToggle = [this] { senha->setObscured(!c_->setMostrarSenha()); };
    s.validator = [](const QString& t) { return PesavioController::validarSenha(t); };
    // `setSenha` does not mark the form as changed, so it is done here.
    s.onChanged = [this](const QString& t) {
        c_->setSenha(t);
        c_->formChanged = true;
    };
    senha = new SenhaFormFieldWidget(s);
    senha->edit()->setObjectName(QStringLiteral("senha"));
    // Typing passes through shorter texts, so this accepts from zero to four digits and only
    // blocks other characters and a fifth digit. The demand for exactly four belongs to
    // `validarSenha`.
    senha->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), senha->edit()));
    senha->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    form().add(senha);
    col->addWidget(senha);
    auto* explicacao = new QLabel(QStringLiteral("Cadastre a senha que será utilizada para acessar as configurações do aplicativo "
                                                 "<b>Pesavio</b>"));
    explicacao->setTextFormat(Qt::RichText);
    explicacao->setWordWrap(true);
    col->addWidget(explicacao);
    col->addWidget(divisor());
    addWidget(cartao(autenticacao));

    // Products.
    auto* produtos = new QWidget;
    auto* pc = new QVBoxLayout(produtos);
    pc->setContentsMargins(0, 0, 0, 0);
    principal = tile(QStringLiteral("produtoPrincipal"), QStringLiteral("Produto Principal"), true);
    pc->addWidget(principal.botao);
    pc->addWidget(divisor());
    habilitarBuffetLivre = new SwitchLinhaWidget(QStringLiteral("Habilitar buffet livre"));
    habilitarBuffetLivre->check()->setObjectName(QStringLiteral("habilitarBuffetLivre"));
    // Storing the new value fires the reaction on `configStore`, which then enables or disables
    // the free-buffet tile.
    connect(habilitarBuffetLivre, &SwitchLinhaWidget::toggled, this, [this](bool on) {
        c_->formChanged = true;
        c_->setProdutoBuffetLivreHabilitado(on);
    });
    pc->addWidget(habilitarBuffetLivre);
    buffetLivre = tile(QStringLiteral("produtoBuffetLivre"), QStringLiteral("Buffet Livre"), false);
    pc->addWidget(buffetLivre.botao);
    addWidget(cartao(produtos));

    // Linked devices.
    dispositivos = new DispositivosVinculadosCard([this] { vincular(); }, [this](int i) { desvincular(i); });
    addWidget(cartao(dispositivos));
    auto atualizarDispositivos = [this] {
        // The names keep the order of the controller's list, because the index given to
        // `desvincular` is looked up in that same list.
        QStringList nomes;
        for (const auto& d : c_->dispositivos.peek()) nomes << d.nomeDispositivo;
        dispositivos->setDispositivos(nomes);
    };
    // The first function reads the observable by calling it, which is what ties the reaction to
    // it; the drawing code uses `peek`. The reactions live in `reactions_` as long as the page,
    // and `shared_ptr<void>` lets the two types share one vector.
    reactions_.push_back(std::make_shared<Reaction<std::vector<PesavioVinculacaoDto>>>(
        [this] { return c_->dispositivos(); }, [atualizarDispositivos](const auto&) { atualizarDispositivos(); }));
    reactions_.push_back(std::make_shared<Reaction<PesavioConfigDto>>([this] { return c_->configStore(); },
                                                                      [this](const auto&) { atualizarProdutos(); }));
    // Gives the tiles their texts before anything is loaded.
    atualizarProdutos();
    setTabOrder(senha->edit(), principal.botao);
    // Kept last: by now the widgets that `onLoaded` and the reactions use exist.
    start();
}

PesavioPage::~PesavioPage() = default;

// The tile is a button with a layout on top of it. The icon, the texts and the arrow let the mouse
// through, so a click on them presses the button; the clear button does not, and takes its own
// clicks.
PesavioProdutoTile PesavioPage::tile(const QString& chave, const QString& titulo, bool slotPrincipal)
{
    PesavioProdutoTile t;
    t.botao = new QPushButton;
    t.botao->setObjectName(chave);
    t.botao->setAccessibleName(titulo);
    t.botao->setCursor(Qt::PointingHandCursor);
    // Inside a dialog an auto-default button would answer Enter.
    t.botao->setAutoDefault(false);
    // A QPushButton computes its size from its own text and icon, here empty, and not from the
    // layout inside it, so the height has to be set.
    t.botao->setMinimumHeight(56);
    t.botao->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: transparent; border: none; border-radius: 8px; }"
                                          "QPushButton:focus { background: rgba(0,0,0,0.06); }"));
    auto* linha = new QHBoxLayout(t.botao);
    linha->setContentsMargins(8, 6, 4, 6);
    auto* icone = new QLabel;
    AppIcons::setOn(icone, slotPrincipal ? AppIcons::Kind::lunchDining : AppIcons::Kind::restaurant, AppTheme::primary(), 24);
    icone->setAttribute(Qt::WA_TransparentForMouseEvents);
    linha->addWidget(icone);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto* nome = new QLabel(titulo);
    nome->setObjectName(QStringLiteral("titulo"));
    nome->setAttribute(Qt::WA_TransparentForMouseEvents);
    t.titulo = nome;
    t.subtitulo = new QLabel;
    t.subtitulo->setObjectName(QStringLiteral("subtitulo"));
    t.subtitulo->setProperty("role", "smallBody");
    t.subtitulo->setWordWrap(true);
    t.subtitulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    textos->addWidget(nome);
    textos->addWidget(t.subtitulo);
    linha->addLayout(textos, 1);
    t.limpar = new QToolButton;
    t.limpar->setObjectName(QStringLiteral("limpar"));
    t.limpar->setToolTip(QStringLiteral("Limpar"));
    t.limpar->setAccessibleName(QStringLiteral("Limpar ") + titulo);
    t.limpar->setIcon(AppIcons::icon(AppIcons::Kind::close, AppTheme::font(), 20));
    t.limpar->setAutoRaise(true);
    // A QToolButton takes focus by Tab alone by default; this adds focus by click.
    t.limpar->setFocusPolicy(Qt::StrongFocus);
    linha->addWidget(t.limpar);
    t.seta = new QLabel(QStringLiteral("›"));
    t.seta->setObjectName(QStringLiteral("seta"));
    t.seta->setStyleSheet(QStringLiteral("font-size: 22px;"));
    t.seta->setAttribute(Qt::WA_TransparentForMouseEvents);
    linha->addWidget(t.seta);
    // A signal cannot await the task, so it is detached; `selecionar` shows the search's failures
    // itself.
    connect(t.botao, &QPushButton::clicked, this, [this, slotPrincipal] { detach(selecionar(slotPrincipal)); });
    // `t` is a local that is returned by value, so the click goes through the page's members,
    // chosen by slot, and not through `t`.
    connect(t.limpar, &QToolButton::clicked, this, [this, slotPrincipal] {
        c_->limparProduto(slotPrincipal);
        // The tile's own button goes with the product: keep the keyboard on the tile.
        (slotPrincipal ? principal : buffetLivre).botao->setFocus();
    });
    return t;
}

// Redraws both tiles and the switch from the controller's current settings. It can be repeated
// freely, as it writes nothing back to the controller.
void PesavioPage::atualizarProdutos()
{
    const PesavioConfigDto& c = c_->configStore.peek();
    const auto mostrar = [](PesavioProdutoTile& t, const std::optional<PesavioProdutoDto>& p) {
        t.subtitulo->setText(p ? p->descricaoProduto : QStringLiteral("Selecione um produto"));
        // The clear button and the arrow share the place at the right end: exactly one of them is
        // shown.
        t.limpar->setVisible(p.has_value());
        t.seta->setVisible(!p);
    };
    mostrar(principal, c_->produtoPrincipal());
    mostrar(buffetLivre, c_->produtoBuffetLivre());
    // Set quietly because the `toggled` handler marks the form as changed, and following the
    // stored value is not an edit by the operator.
    if (habilitarBuffetLivre->isChecked() != c.produtoBuffetLivreHabilitado)
        habilitarBuffetLivre->setCheckedQuietly(c.produtoBuffetLivreHabilitado);
    // Disabling the button also disables the clear button inside it. The chosen product stays in
    // the settings and its name stays on the tile.
    buffetLivre.botao->setEnabled(c.produtoBuffetLivreHabilitado);
    // The labels inside a button take its muted text colour: the title says itself whether the tile is usable.
    for (PesavioProdutoTile* t : {&principal, &buffetLivre})
        t->titulo->setStyleSheet(QStringLiteral("color: %1;").arg(t->botao->isEnabled() ? AppTheme::font().name() : QStringLiteral("#9E9E9E")));
}

// The tile is not updated here: a choice changes `configStore`, and the reaction redraws it. A
// search closed without a choice changes nothing.
QCoro::Task<void> PesavioPage::selecionar(bool slotPrincipal)
{
    QPointer<PesavioPage> self(this);
    // This copy keeps the controller alive during the search even if the page is closed.
    auto c = c_;
    std::exception_ptr falha;
    try {
        co_await c->selecionarProduto(slotPrincipal);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(this, falha);
}

// Runs in two stages with separate error handling. The first asks about the cloud and reads the
// code and name; the second links and saves under the progress dialog. Refusing the cloud or
// closing the entry dialog ends it without a message.
QCoro::Task<void> PesavioPage::vincular()
{
    QPointer<PesavioPage> self(this);
    std::optional<VinculacaoDigitada> digitado;
    std::exception_ptr antes;
    try {
        if (!nuvemAtiva_()) {
            QCoro::Task<bool> perguntando = HabilitarBaseDialog::show(this, QStringLiteral("Pesavio"));
            const bool ativa = co_await std::move(perguntando);
            // The page is checked here too, since it is the parent of the next dialog.
            if (!ativa || !self) co_return;
        }
        digitado = co_await VinculacaoDispositivoDialog::show(this, AppCompanheiro::pesavio);
    } catch (...) {
        antes = std::current_exception();
    }
    // Reached by failures of the questions themselves, before any link was attempted.
    if (antes) {
        if (self) co_await ErrorDialog::show(this, QStringLiteral("Erro: ") + texto(antes));
        co_return;
    }
    if (!self || !digitado) co_return;
    auto c = c_;
    const VinculacaoDigitada d = *digitado;
    // A coroutine lambda reads its captures from the lambda object, not from its own frame, so
    // `operacao` is a named local that lasts until the await below ends. It captures the
    // controller and the typed data by value and the page only as a `QPointer`.
    std::function<QCoro::Task<bool>(LoadingDialogController&)> operacao = [c, d, self](LoadingDialogController&) -> QCoro::Task<bool> {
        std::exception_ptr falha;
        try {
            PesavioVinculacaoDto novo = co_await c->vincularDispositivo(d.codigo);
            // The typed name goes in between the two calls: the code alone makes the link, and the
            // saved record is what the device list shows.
            novo.nomeDispositivo = d.nome;
            co_await c->salvarVinculacao(std::move(novo));
        } catch (...) {
            falha = std::current_exception();
        }
        if (!falha) co_return true;
        // Shown over the progress, which closes once the operator has read it.
        if (self) co_await ErrorDialog::show(self.data(), QStringLiteral("Erro ao vincular dispositivo: ") + texto(falha));
        co_return false;
    };
    try {
        // The result is not needed. Success reaches the card through the reaction on
        // `dispositivos`, and a failed link has already been reported inside `operacao`.
        co_await LoadingDialog::inProgress<bool>(this, QStringLiteral("Conectando dispositivo..."), operacao);
    } catch (...) {
    }
}

QCoro::Task<void> PesavioPage::desvincular(int indice)
{
    QPointer<PesavioPage> self(this);
    // The range is checked here, before the question, because the device's name is needed for its
    // text.
    const auto lista = c_->dispositivos.peek();
    if (indice < 0 || indice >= int(lista.size())) co_return;
    const QString nome = lista[size_t(indice)].nomeDispositivo;
    const bool sim = co_await ConfirmDialog::confirm(this, QStringLiteral("Remover dispositivo"),
                                                     QStringLiteral("Você deseja remover o dispositivo \"%1\"?").arg(nome),
                                                     QStringLiteral("REMOVER"));
    // Declining leaves the link as it is.
    if (!self || !sim) co_return;
    std::exception_ptr falha;
    try {
        co_await c_->desvincularPesavio(indice);
    } catch (...) {
        falha = std::current_exception();
    }
    // On success there is nothing to show: the controller removes the device from its list and the
    // card follows.
    if (falha && self) co_await ErrorDialog::show(this, falha);
}

QCoro::Task<void> AjudaPesavioDialog::show(QWidget* context)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    // Each string becomes its own wrapped label, so the paragraphs and bullets keep the layout's
    // spacing between them.
    for (const QString& t :
         {QStringLiteral("O Pesavio é um aplicativo externo que funciona em conjunto com balanças e impressoras. "
                         "Contate o suporte para mais informações."),
          QStringLiteral("Para vincular o aplicativo é necessário: "),
          QStringLiteral("• Cadastrar uma senha de Autenticação para ser utilizada no acesso às configurações do Pesavio."),
          QStringLiteral("• Selecionar o(s) produto(s) que será(ão) vendido(s) no app. Por ex.: “Bufê a kg” e “Bufê Livre”."),
          QStringLiteral("• Informar o código de vinculação gerado pelo aplicativo.")}) {
        auto* l = new QLabel(t);
        l->setWordWrap(true);
        col->addWidget(l);
    }
    DefaultDialog::Options o;
    o.title = QStringLiteral("Pesavio");
    o.titleIcon = new QLabel;
    // `titleIcon` is declared with a more general widget type, so the label is cast back to
    // receive its pixmap.
    static_cast<QLabel*>(o.titleIcon)->setPixmap(AppIcons::icon(AppIcons::Kind::info, AppTheme::primary(), 40).pixmap(40, 40));
    o.key = QStringLiteral("ajudaPesavioDialog");
    o.width = 500;
    o.showCancelButton = false;
    o.isConfirmation = true;  // Enter is "OK"
    o.actions = {DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("ok"))};
    auto* dialog = new DefaultDialog(context, conteudo, o);
    // Returns once the dialog is closed; its result is ignored, since there is nothing to decide.
    co_await dialog->showAndWait();
}
