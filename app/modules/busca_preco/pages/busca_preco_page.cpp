/*
 * Builds the form page that edits a numeric password and lists the linked devices, and runs the
 * linking and unlinking flows as coroutines. Typed text goes straight to the controller; the
 * controller's stored settings fill the field back once loading ends, and a reaction on its device
 * list redraws the card. Both flows wait on dialogs, during which the page may be destroyed, so
 * they hold a QPointer to it and test it before touching the page again. Widgets, callbacks and
 * the reaction are set up before start() is called.
 */
#include "modules/busca_preco/pages/busca_preco_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/busca_preco/controllers/busca_preco_controller.h"
#include "modules/companheiros/dispositivos_vinculados_card_widget.h"
#include "modules/companheiros/vinculacao_dispositivo_dialog.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/components/widgets/app_icons.h"

namespace {

QToolButton* botaoAjuda()
{
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("ajuda"));
    b->setToolTip(QStringLiteral("Ajuda"));
    // An icon-only button has no text for a screen reader, so it needs its own accessible name.
    b->setAccessibleName(QStringLiteral("Ajuda"));
    b->setIcon(AppIcons::icon(AppIcons::Kind::info, AppTheme::font(), 24));
    b->setAutoRaise(true);
    return b;
}

QWidget* cartao(QWidget* conteudo)
{
    // The 16 pixels at the bottom keep stacked cards apart.
    return new CenterBox(conteudo, BoxBehavior::card, QMargins(0, 0, 0, 16));
}

QString texto(const std::exception_ptr& e) { return ErrorDialog::textOf(e); }

}  // namespace

BuscaPrecoPage::BuscaPrecoPage(std::shared_ptr<BuscaPrecoController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Precivo"), controller,
                   [this, controller] {
                       ScaffoldForm::Options o;
                       // This lambda runs before the page's own members are initialized. Assigning
                       // `ajuda` here would be undone by its `= nullptr` initializer, so the
                       // button is handed over by object name and looked up in the constructor
                       // body.
                       o.actions = {botaoAjuda()};
                       // Captures the parameter and not c_, which is set only after the base is
                       // constructed. `senha` is read when the callback runs, so it must not run
                       // before the field below exists.
                       o.onLoaded = [this, controller] { senha->edit()->setText(controller->configStore.peek().senha); };
                       return o;
                   }(),
                   parent),
      c_(std::move(controller))
{
    setObjectName(QStringLiteral("buscaPrecoPage"));
    ajuda = findChild<QToolButton*>(QStringLiteral("ajuda"));
    // The returned task is dropped: a QCoro task starts at once and goes on without anyone
    // awaiting it. The same holds for the two card callbacks below.
    if (ajuda) connect(ajuda, &QToolButton::clicked, this, [this] { AjudaBuscaPrecoDialog::show(this); });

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
    // The field is obscured exactly when setMostrarSenha() returns false.
    s.onToggle = [this] { senha->setObscured(!c_->setMostrarSenha()); };
    s.validator = [](const QString& t) { return BuscaPrecoController::validarSenha(t); };
    // Each change is copied to the controller at once and marks the form as changed, so saving
    // needs no read of the widget.
    s.onChanged = [this](const QString& t) {
        c_->setSenha(t);
        c_->formChanged = true;
    };
    senha = new SenhaFormFieldWidget(s);
    senha->edit()->setObjectName(QStringLiteral("senha"));
    // Accepts zero to four digits so the text can be typed and erased one digit at a time: "12"
    // may stand while typing, "12a" may not. Whether a short text may be saved is left to
    // validarSenha().
    senha->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), senha->edit()));
    // A hint for virtual keyboards; the validator above is what refuses other characters.
    senha->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The field sits inside the card's layout, so joining the form and joining the layout are two
    // separate steps.
    form().add(senha);
    col->addWidget(senha);
    auto* explicacao = new QLabel(QStringLiteral("Cadastre a senha que será utilizada para acessar as configurações do aplicativo "
                                                 "<b>Precivo.</b>"));
    // Needed for the <b> tags to show as bold.
    explicacao->setTextFormat(Qt::RichText);
    explicacao->setWordWrap(true);
    col->addWidget(explicacao);
    addWidget(cartao(autenticacao));

    dispositivos = new DispositivosVinculadosCard([this] { vincular(); }, [this](int i) { desvincular(i); });
    addWidget(cartao(dispositivos));
    // Names go to the card in the controller's order, without filtering, so the row number the
    // card passes to desvincular() is also the index in the controller's list.
    auto atualizar = [this] {
        QStringList nomes;
        for (const auto& d : c_->dispositivos.peek()) nomes << d.nomeDispositivo;
        dispositivos->setDispositivos(nomes);
    };
    // The first function reads the list through the observing call, which is what ties the
    // reaction to it; atualizar() uses peek() and adds no dependency. reactions_ keeps the
    // reaction alive as long as the page.
    reactions_.push_back(std::make_shared<Reaction<std::vector<BuscaPrecoVinculacaoDto>>>(
        [this] { return c_->dispositivos(); }, [atualizar](const auto&) { atualizar(); }));
    setTabOrder(senha->edit(), dispositivos->adicionar());
    // Last, once the field, the card and the reaction are in place for onLoaded and the first
    // list.
    start();
}

BuscaPrecoPage::~BuscaPrecoPage() = default;

// Asks for the code and the name, then links and saves under a progress dialog. Cancelling the
// first dialog ends quietly; an error in it is shown on its own, before any progress appears.
QCoro::Task<void> BuscaPrecoPage::vincular()
{
    QPointer<BuscaPrecoPage> self(this);
    std::optional<VinculacaoDigitada> digitado;
    // Kept for use after the handler, because C++ does not allow co_await inside a catch block.
    // The operation below and desvincular() do the same.
    std::exception_ptr antes;
    try {
        digitado = co_await VinculacaoDispositivoDialog::show(this, AppCompanheiro::precivo);
    } catch (...) {
        antes = std::current_exception();
    }
    if (antes) {
        if (self) co_await ErrorDialog::show(this, QStringLiteral("Erro: ") + texto(antes));
        co_return;
    }
    if (!self || !digitado) co_return;
    // Copies for the operation: the controller stays alive even if the page is closed while the
    // link is in progress, and the typed data does not depend on the page.
    auto c = c_;
    const VinculacaoDigitada d = *digitado;
    // Held in a local of this coroutine because a lambda that is itself a coroutine reads its
    // captures from the closure object, which must outlive every suspension inside it.
    std::function<QCoro::Task<bool>(LoadingDialogController&)> operacao = [c, d, self](LoadingDialogController&) -> QCoro::Task<bool> {
        std::exception_ptr falha;
        try {
            // The link call takes only the code, so the typed name is put on its result before the
            // save. If the link throws, nothing is saved.
            BuscaPrecoVinculacaoDto novo = co_await c->vincularDispositivo(d.codigo);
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
        co_await LoadingDialog::inProgress<bool>(this, QStringLiteral("Conectando dispositivo..."), operacao);
    } catch (...) {
    }
}

// Confirms with the device's name, then unlinks through the controller. The card is not touched
// here: its rows follow from the reaction on the list.
QCoro::Task<void> BuscaPrecoPage::desvincular(int indice)
{
    QPointer<BuscaPrecoPage> self(this);
    // A copy, so the name is read from one steady list.
    const auto lista = c_->dispositivos.peek();
    // Also covers the empty list, where no index is valid.
    if (indice < 0 || indice >= int(lista.size())) co_return;
    const QString nome = lista[size_t(indice)].nomeDispositivo;
    const bool sim = co_await ConfirmDialog::confirm(this, QStringLiteral("Remover dispositivo"),
                                                     QStringLiteral("Você deseja remover o dispositivo \"%1\"?").arg(nome),
                                                     QStringLiteral("REMOVER"));
    if (!self || !sim) co_return;
    std::exception_ptr falha;
    try {
        co_await c_->desvincularBuscaPreco(indice);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) co_await ErrorDialog::show(this, falha);
}

QCoro::Task<void> AjudaBuscaPrecoDialog::show(QWidget* context)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    for (const QString& t : {QStringLiteral("O Precivo é um aplicativo externo que funciona em conjunto com leitor de código de barras. "
                                            "Contate o suporte para mais informações."),
                             QStringLiteral("Para vincular o aplicativo é necessário: "),
                             QStringLiteral("• Cadastrar uma senha de Autenticação para ser utilizada no acesso às configurações do Precivo."),
                             QStringLiteral("• Informar o código de vinculação gerado pelo aplicativo.")}) {
        // One label per paragraph, each wrapped on its own to the dialog's width.
        auto* l = new QLabel(t);
        l->setWordWrap(true);
        col->addWidget(l);
    }
    DefaultDialog::Options o;
    o.title = QStringLiteral("Precivo");
    o.titleIcon = new QLabel;
    static_cast<QLabel*>(o.titleIcon)->setPixmap(AppIcons::icon(AppIcons::Kind::info, AppTheme::primary(), 28).pixmap(28, 28));
    o.key = QStringLiteral("ajudaBuscaPrecoDialog");
    o.width = 500;
    o.showCancelButton = false;
    o.isConfirmation = true;  // Enter is "OK"
    o.actions = {DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("ok"))};
    auto* dialog = new DefaultDialog(context, conteudo, o);
    co_await dialog->showAndWait();
}
