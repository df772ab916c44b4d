/*
 * Shows one invoice item and lets the user register a product for it, link an existing one, undo
 * the link or correct the received quantity. Two stacked pages hold the choice and the form;
 * atualizarTela() picks one from the controller's state and the local opcao_. The controller holds
 * the product and the changed flag, and updateTextControllers() copies them into the fields.
 * Longer operations are coroutines run through executar(), which keeps them from overlapping and
 * shows their errors. The same panel works embedded, with a footer, or as a full-window dialog
 * opened by show(), which closes once an operation succeeds.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/pages/produto_nota_fiscal_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produto_nota_fiscal_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/pages/quantidade_recebida_field.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/app_exception.h"

namespace {

const QColor kCinza(0x61, 0x61, 0x61);

// The label has no parent yet; the layout it is added to has to take it over.
QLabel* rotulo(const QString& texto, const QString& estilo = {})
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    if (!estilo.isEmpty()) l->setStyleSheet(estilo);
    return l;
}

// The caption over the invoice's value, the arrow, then the product-side field.
QWidget* linhaConversao(const QString& legenda, QLabel*& valor, QWidget* campo)
{
    auto* linha = new QWidget;
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    auto* col = new QVBoxLayout;
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(rotulo(legenda, QStringLiteral("color: #616161; font-size: 12px;")));
    // An output for the caller, who keeps the label so that atualizarTela() can fill it later.
    valor = rotulo(QString(), QStringLiteral("font-size: 15px; font-weight: 600;"));
    // The caption doubles as object name, so changing the caption also changes the name the value
    // label is found by.
    valor->setObjectName(legenda);
    col->addWidget(valor);
    auto* legendaBox = new QWidget;
    legendaBox->setLayout(col);
    legendaBox->setMinimumWidth(110);
    h->addWidget(legendaBox);
    auto* seta = new QLabel(QStringLiteral("↔"));
    seta->setStyleSheet(QStringLiteral("font-size: 20px; color: #616161;"));
    h->addWidget(seta);
    h->addSpacing(8);
    campo->setMaximumWidth(200);
    // The stretch lets the field take the spare width, up to the maximum of 200 set above.
    h->addWidget(campo, 1);
    h->addStretch(0);
    return linha;
}

}  // namespace

ProdutoNotaFiscalWidget::ProdutoNotaFiscalWidget(std::shared_ptr<ProdutoNotaFiscalController> controller,
                                                 std::shared_ptr<EntradaItemStore> item, bool dialogo, ItemAlterado itemAlterado,
                                                 Editando editando, QWidget* parent)
    : QWidget(parent),
      controller_(std::move(controller)),
      item_(std::move(item)),
      dialogo_(dialogo),
      itemAlterado_(std::move(itemAlterado)),
      editando_(std::move(editando))
{
    setObjectName(QStringLiteral("produtoNotaFiscalWidget"));
    ProdutoNotaFiscalController* c = controller_.get();
    // This reaction exists before the widgets do. If loading the item changes the flag,
    // atualizarTela() is reached too early and returns at its conteudo_ test.
    reacaoEditando_ = std::make_unique<Reaction<bool>>([c] { return c->formChanged(); }, [this](const bool& v) {
        if (editando_) editando_(v);
        atualizarTela();
    });
    // Gives the listener its starting value, so it need not wait for the first change.
    if (editando_) editando_(c->formChanged.peek());
    // The item has to be in the controller before the fields are filled from it below.
    c->setEntradaItemStore(item_);
    montar();
    updateTextControllers();
    // Everything the screen shows follows the controller.
    reacaoTela_ = std::make_unique<Reaction<QString>>(
        [c] {
            // The watched values are joined into one text, so a change in one of them alters the
            // key. Not found, quantity "10", unit "CX", 0 decimals and "Parafuso" give
            // "110CX0Parafuso". A new value shown by atualizarTela() has to be added here to be
            // followed.
            return QString::number(c->produtoNaoEncontradoVisible()) + c->quantidadeProdutoNotaFiscalDisplay() +
                   c->unidadeProdutoNotaFiscalDisplay() + QString::number(c->numeroCasasDecimaisQuantidade()) +
                   (c->produto() ? c->produto()->descricao() : QString());
        },
        [this](const QString&) { atualizarTela(); });
    atualizarTela();
}

ProdutoNotaFiscalWidget::~ProdutoNotaFiscalWidget()
{
    // The reactions call back into this object, so they end first, while the widgets they touch
    // still exist.
    reacaoEditando_.reset();
    reacaoTela_.reset();
    // A panel that is gone is no longer being edited, so the listener is released even if changes
    // were left unsaved.
    if (editando_) editando_(false);
}

void ProdutoNotaFiscalWidget::montar()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The dialog has this bar and the embedded panel has the footer built at the end;
    // atualizarTela() therefore tests salvarDialogo_ and rodape_ for null.
    if (dialogo_) {
        auto* barra = new QWidget;
        barra->setObjectName(QStringLiteral("barraProduto"));
        auto* h = new QHBoxLayout(barra);
        h->setContentsMargins(8, 4, 8, 4);
        auto* fecharBotao = new QToolButton;
        fecharBotao->setObjectName(QStringLiteral("Fechar"));
        fecharBotao->setToolTip(QStringLiteral("Fechar"));
        fecharBotao->setAccessibleName(QStringLiteral("Fechar"));
        fecharBotao->setIcon(AppIcons::icon(AppIcons::Kind::close, kCinza, 24));
        fecharBotao->setAutoRaise(true);
        connect(fecharBotao, &QToolButton::clicked, this, [this] { fechar(); });
        h->addWidget(fecharBotao);
        auto* titulo = rotulo(QStringLiteral("Produto"), QStringLiteral("font-size: 18px; font-weight: 600;"));
        h->addWidget(titulo, 1);
        salvarDialogo_ = new QToolButton;
        salvarDialogo_->setObjectName(QStringLiteral("Salvar"));
        salvarDialogo_->setToolTip(QStringLiteral("Salvar"));
        salvarDialogo_->setAccessibleName(QStringLiteral("Salvar"));
        salvarDialogo_->setIcon(AppIcons::icon(AppIcons::Kind::check, kCinza, 24));
        salvarDialogo_->setAutoRaise(true);
        // detach lets the coroutine run on after the click handler returns; salvar() itself turns
        // away a second click while an operation is running.
        connect(salvarDialogo_, &QToolButton::clicked, this, [this] { detach(salvar()); });
        h->addWidget(salvarDialogo_);
        col->addWidget(barra);
    }

    // The order in which pages are added matters: telaOpcoes() and atualizarTela() count on the
    // options being index 0 and the form index 1.
    conteudo_ = new QStackedWidget;
    col->addWidget(conteudo_, 1);

    // The option screen.
    auto* opcoes = new QWidget;
    opcoes->setObjectName(QStringLiteral("telaOpcoes"));
    auto* ov = new QVBoxLayout(opcoes);
    ov->setContentsMargins(24, 24, 24, 24);
    ov->addStretch(1);
    auto* sel = rotulo(QStringLiteral("Item selecionado:"));
    sel->setAlignment(Qt::AlignCenter);
    ov->addWidget(sel);
    descricaoItem_ = rotulo(QString(), QStringLiteral("font-size: 20px; font-weight: 600;"));
    descricaoItem_->setObjectName(QStringLiteral("descricaoItem"));
    descricaoItem_->setAlignment(Qt::AlignCenter);
    ov->addWidget(descricaoItem_);
    ov->addSpacing(24);
    auto* escolha = rotulo(QStringLiteral("Escolha uma opção:"));
    escolha->setAlignment(Qt::AlignCenter);
    ov->addWidget(escolha);
    ov->addSpacing(8);
    ButtonOptions secundario;
    secundario.style = ButtonDefaultStyle::secondary;
    secundario.key = QStringLiteral("Btn cadastrar produto");
    auto* cadastrar = new ButtonWidget([this] { detach(opcaoCadastrar()); }, QStringLiteral("Cadastrar produto"), secundario);
    ov->addWidget(cadastrar, 0, Qt::AlignHCenter);
    ov->addSpacing(8);
    ButtonOptions primario;
    primario.style = ButtonDefaultStyle::primary;
    primario.key = QStringLiteral("Btn selecionar produto");
    auto* vincular = new ButtonWidget([this] { detach(opcaoVincular()); }, QStringLiteral("Selecionar produto cadastrado"), primario);
    ov->addWidget(vincular, 0, Qt::AlignHCenter);
    ov->addStretch(2);
    // Wide enough for the longer label in the buttons' own type.
    for (auto* b : {cadastrar, vincular}) b->setFixedWidth(340);
    conteudo_->addWidget(opcoes);

    // The product form.
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("formProduto"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* formulario = new QWidget;
    auto* fv = new QVBoxLayout(formulario);
    fv->setContentsMargins(15, 15, 15, 15);
    fv->setSpacing(10);
    // Fields added to this group are the ones salvar() validates and saves together; a field left
    // out would skip both.
    form_ = new FormGroup(this);

    blocoDesvincular_ = new QWidget;
    auto* dv = new QVBoxLayout(blocoDesvincular_);
    dv->setContentsMargins(0, 0, 0, 0);
    auto* desvincular = new QPushButton(QStringLiteral("Desvincular produto"));
    desvincular->setObjectName(QStringLiteral("Desvincular produto"));
    desvincular->setIcon(AppIcons::icon(AppIcons::Kind::highlightOff, QColor(0xd3, 0x2f, 0x2f), 20));
    desvincular->setFlat(true);
    desvincular->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: #d32f2f; font-weight: 600; "
                                              "text-align: left; padding: 6px 0; } QPushButton:focus { text-decoration: underline; }"));
    connect(desvincular, &QPushButton::clicked, this, [this] { detach(desvincularProduto()); });
    dv->addWidget(desvincular, 0, Qt::AlignLeft);
    dv->addWidget(rotulo(QStringLiteral("Desfazer a relação entre o item da nota fiscal e o produto cadastrado."),
                         QStringLiteral("color: #616161;")));
    fv->addWidget(blocoDesvincular_);

    TextFormField::Options d;
    d.label = QStringLiteral("Descrição");
    d.key = QStringLiteral("descricao");
    d.validator = utilvano::InputValidator({}, true);
    ProdutoNotaFiscalController* c = controller_.get();
    // Typed text stays in the field until form_->save() runs, so cancelling does not have to undo
    // it in the product.
    d.onSaved = [c](const QString& t) {
        if (c->produto.peek()) c->produto.peek()->setDescricao(t);
    };
    descricao_ = new TextFormField(d);
    // Each sentence starts with a capital letter, as the catalogue writes descriptions.
    connect(descricao_->edit(), &QLineEdit::textEdited, this, [e = descricao_->edit()](const QString& t) {
        // A full stop arms the next capital, spaces keep it armed and other characters disarm it:
        // "parafuso. caixa" becomes "Parafuso. Caixa", while in "1.5kg" the 5 disarms it and the k
        // stays small.
        QString s = t;
        bool inicio = true;
        for (QChar& ch : s) {
            if (inicio && ch.isLetter()) {
                ch = ch.toUpper();
                inicio = false;
            } else if (ch == u'.' || ch == u'!' || ch == u'?') {
                inicio = true;
            } else if (!ch.isSpace()) {
                inicio = false;
            }
        }
        // setText moves the cursor to the end, so its position is put back; the length is
        // unchanged, which keeps the position valid. setText does not emit textEdited, so this
        // handler does not call itself.
        if (s != t) {
            const int pos = e->cursorPosition();
            e->setText(s);
            e->setCursorPosition(pos);
        }
    });
    form_->add(descricao_);
    fv->addWidget(descricao_);

    BuscaWidget::Options g;
    g.label = QStringLiteral("Grupo");
    g.key = QStringLiteral("grupo");
    g.required = true;
    g.onTap = [this] { detach(selecionarGrupo()); };
    // Both fields are reached through this at click time, because neither has been created yet.
    // The refresh at the end disables the subgroup, which needs a group.
    g.onClear = [this, c] {
        // The product is used without a null test: the clear button is held back unless a product
        // is being registered, and opcaoCadastrar() sets one first.
        c->produto.peek()->clearProdGrupo();
        grupo_->setText(QString());
        subgrupo_->setText(QString());
        atualizarTela();
    };
    grupo_ = new BuscaWidget(g);
    form_->add(grupo_);
    fv->addWidget(grupo_);

    BuscaWidget::Options s;
    s.label = QStringLiteral("Subgrupo");
    s.key = QStringLiteral("subgrupo");
    s.required = true;
    s.onTap = [this] { detach(selecionarSubgrupo()); };
    s.onClear = [this, c] {
        c->produto.peek()->clearProdSubgrupo();
        subgrupo_->setText(QString());
    };
    subgrupo_ = new BuscaWidget(s);
    form_->add(subgrupo_);
    fv->addWidget(subgrupo_);

    fv->addSpacing(6);
    fv->addWidget(rotulo(QStringLiteral("Unidade"), QStringLiteral("font-size: 16px; font-weight: 600;")));
    fv->addWidget(rotulo(QStringLiteral("Informe a unidade de venda e a quantidade total recebida deste produto."),
                         QStringLiteral("color: #616161;")));

    BuscaWidget::Options u;
    u.label = QStringLiteral("Unidade de venda");
    u.key = QStringLiteral("unidadeVenda");
    u.required = true;
    u.onTap = [this] { detach(selecionarUnidade()); };
    u.onClear = [this, c] {
        // Clearing puts a new, blank unit store in place, whereas group and subgroup have clear
        // calls of their own.
        c->produto.peek()->setProdUnidade(ProdUnidadeStoreFactory::novo());
        unidade_->setText(QString());
    };
    unidade_ = new BuscaWidget(u);
    form_->add(unidade_);
    // The call also sets unidadeNf_, as the one below sets quantidadeNf_; atualizarTela() must not
    // use them earlier.
    fv->addWidget(linhaConversao(QStringLiteral("Unidade NF"), unidadeNf_, unidade_));

    // Unlike the description, the quantity goes to the controller as it is edited. It also marks
    // the form as changed, which brings up the footer for a product that is already linked.
    quantidade_ = new QuantidadeRecebidaField([c](double v) {
        c->setFormChanged(true);
        c->setQuantidade(v);
    });
    form_->add(quantidade_);
    fv->addWidget(linhaConversao(QStringLiteral("Quantidade NF"), quantidadeNf_, quantidade_));
    fv->addStretch(1);
    rolagem->setWidget(formulario);
    conteudo_->addWidget(rolagem);

    if (!dialogo_) {
        rodape_ = new QWidget;
        rodape_->setObjectName(QStringLiteral("rodapeProduto"));
        auto* h = new QHBoxLayout(rodape_);
        h->setContentsMargins(15, 8, 15, 15);
        h->addStretch(1);
        auto* cancelar = new QPushButton(QStringLiteral("CANCELAR"));
        cancelar->setObjectName(QStringLiteral("CANCELAR"));
        cancelar->setFlat(true);
        cancelar->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: #616161; font-weight: 600; "
                                               "padding: 8px 16px; } QPushButton:focus { text-decoration: underline; }"));
        // The local button hides the method of the same name, so the call needs this->.
        connect(cancelar, &QPushButton::clicked, this, [this] { this->cancelar(); });
        h->addWidget(cancelar);
        ButtonOptions o;
        o.icon = AppIcons::icon(AppIcons::Kind::check, Qt::white, 18);
        o.key = QStringLiteral("Btn salvar produto");
        auto* salvarBotao = new ButtonWidget([this] { detach(salvar()); }, QStringLiteral("Salvar"), o);
        salvarBotao->setMaximumWidth(200);
        h->addWidget(salvarBotao);
        col->addWidget(rodape_);
    }
}

bool ProdutoNotaFiscalWidget::telaOpcoes() const { return conteudo_->currentIndex() == 0; }

void ProdutoNotaFiscalWidget::atualizarTela()
{
    if (!conteudo_) return;
    ProdutoNotaFiscalController* c = controller_.get();
    const bool naoEncontrado = c->produtoNaoEncontradoVisible.peek();
    const bool formChanged = c->formChanged.peek();
    // The options appear only while the item has no product and nothing has been chosen. Once
    // registering has started, opcao_ shows the form even if the controller still reports the
    // product as not found.
    conteudo_->setCurrentIndex(naoEncontrado && opcao_ == Opcao::nenhuma ? 0 : 1);
    const auto& p = c->produto.peek();
    descricaoItem_->setText(p ? p->descricao.peek() : QString());
    blocoDesvincular_->setVisible(!naoEncontrado);
    // Product data can be edited only while registering. For a linked product these fields are
    // locked, and the quantity is left out of the locking.
    const bool cadastrando = opcao_ == Opcao::cadastrar;
    descricao_->edit()->setEnabled(cadastrando);
    grupo_->setFieldEnabled(cadastrando);
    const auto& g = p ? p->prodGrupo.peek() : nullptr;
    // A subgroup can be picked only under a group whose description is not blank.
    subgrupo_->setFieldEnabled(cadastrando && g && !g->descricao.peek().value_or(QString()).trimmed().isEmpty());
    unidade_->setFieldEnabled(cadastrando);
    // false forces the clear button off; nullopt sets no override and leaves the decision to the
    // field.
    for (BuscaWidget* b : {grupo_, subgrupo_, unidade_}) b->setShowClear(cadastrando ? std::nullopt : std::optional<bool>(false));
    unidadeNf_->setText(c->unidadeProdutoNotaFiscalDisplay.peek());
    quantidadeNf_->setText(c->quantidadeProdutoNotaFiscalDisplay.peek());
    quantidade_->setCasas(c->numeroCasasDecimaisQuantidade.peek());
    // The dialog keeps Save for a linked product even without changes, where salvar() just closes
    // it. An item without a product gets the button once the form has changed.
    if (salvarDialogo_) salvarDialogo_->setVisible(!naoEncontrado || formChanged);
    if (rodape_) rodape_->setVisible(formChanged);
}

// Overwrites what the fields hold with the controller's values, so unsaved typing is lost. Call it
// after the controller and opcao_ have reached their new state, since it ends by refreshing the
// page.
void ProdutoNotaFiscalWidget::updateTextControllers()
{
    ProdutoNotaFiscalController* c = controller_.get();
    const auto& p = c->produto.peek();
    const auto texto = [](const std::optional<QString>& t) { return t.value_or(QString()); };
    descricao_->setText(p ? p->descricao.peek() : QString());
    grupo_->setText(p && p->prodGrupo.peek() ? texto(p->prodGrupo.peek()->descricao.peek()) : QString());
    subgrupo_->setText(p && p->prodSubgrupo.peek() ? texto(p->prodSubgrupo.peek()->descricao.peek()) : QString());
    unidade_->setText(p && p->prodUnidade.peek() ? texto(p->prodUnidade.peek()->descricao.peek()) : QString());
    // The decimals are set before the text, in the same order as in selecionarUnidade().
    quantidade_->setCasas(c->numeroCasasDecimaisQuantidade.peek());
    quantidade_->setTexto(c->quantidadeProdutoEntradaDisplay.peek());
    atualizarTela();
}

// Returns true only if the action returned true, threw nothing and the panel still exists. An
// exclusive call made while another is running returns false at once; a non-exclusive one neither
// tests nor sets ocupado_.
QCoro::Task<bool> ProdutoNotaFiscalWidget::executar(std::function<QCoro::Task<bool>()> acao, bool exclusiva)
{
    if (exclusiva && ocupado_) co_return false;
    if (exclusiva) ocupado_ = true;
    QPointer<ProdutoNotaFiscalWidget> self(this);
    // C++ does not allow co_await inside a catch block, so the exception is kept and its dialog is
    // shown afterwards.
    std::exception_ptr erro;
    bool feito = false;
    try {
        // A coroutine lambda reads its captures from the closure, so the closure must live as long
        // as the task. Taking acao by value keeps it in this frame until the wait ends.
        QCoro::Task<bool> rodando = acao();
        feito = co_await std::move(rodando);
    } catch (...) {
        erro = std::current_exception();
    }
    // The panel may be destroyed during the wait. From here on no member may be touched without
    // this test, and an error is then dropped, as there is no panel to show it on.
    if (!self) co_return false;
    if (erro) co_await ErrorDialog::show(self, erro);
    // Released after the error dialog has closed, so no other exclusive operation starts behind
    // it.
    if (self && exclusiva) self->ocupado_ = false;
    co_return self && !erro && feito;
}

// Nothing is caught here; showing errors is left to the executar() call around it.
QCoro::Task<void> ProdutoNotaFiscalWidget::emProgresso(const QString& mensagem, std::function<QCoro::Task<void>()> acao)
{
    // op holds its own copy of the action and stays in this frame until the progress dialog's task
    // is done.
    std::function<QCoro::Task<void>(LoadingDialogController&)> op = [acao](LoadingDialogController&) -> QCoro::Task<void> {
        QCoro::Task<void> rodando = acao();
        co_await std::move(rodando);
    };
    QCoro::Task<void> progresso = LoadingDialog::inProgress<void>(this, mensagem, op);
    co_await std::move(progresso);
}

QCoro::Task<void> ProdutoNotaFiscalWidget::opcaoCadastrar()
{
    QPointer<ProdutoNotaFiscalWidget> self(this);
    auto c = controller_;
    QCoro::Task<bool> feito = executar([this, c]() -> QCoro::Task<bool> {
        QCoro::Task<void> carregando = emProgresso(QStringLiteral("Carregando configurações padrões do produto..."), [c]() -> QCoro::Task<void> {
            // The product made from the invoice must be in the controller before configPadrao()
            // runs.
            c->setProduto(c->criarProdutoDaNota());
            c->configPadrao();
            co_return;
        });
        co_await std::move(carregando);
        co_return true;
    });
    // After a failure opcao_ is unchanged, so the panel does not move on to registering.
    if (!co_await std::move(feito) || !self) co_return;
    // Set before the flag, because changing the flag can run atualizarTela(), which reads opcao_.
    // The flag is raised without any typing so that Save and Cancel are available from the start.
    opcao_ = Opcao::cadastrar;
    c->setFormChanged(true);
    updateTextControllers();
    // The field has only just been enabled and its page shown, so the focus follows a little
    // later. With the field as context object, the timer is dropped if the field is destroyed
    // first.
    QTimer::singleShot(50, descricao_->edit(), [e = descricao_->edit()] { e->setFocus(Qt::OtherFocusReason); });
}

QCoro::Task<void> ProdutoNotaFiscalWidget::opcaoVincular()
{
    QPointer<ProdutoNotaFiscalWidget> self(this);
    auto c = controller_;
    auto item = item_;
    QCoro::Task<bool> feito = executar([this, self, c, item]() -> QCoro::Task<bool> {
        QCoro::Task<std::optional<ProdutoDto>> buscando = c->selecionarProduto();
        const std::optional<ProdutoDto> escolhido = co_await std::move(buscando);
        // Leaving the selection without a product counts as not done: nothing is saved and no
        // error appears.
        if (!self || !escolhido) co_return false;
        std::optional<ProdutoFornecedorDto> link;
        const auto& atual = c->produto.peek();
        // A stored link is looked up only when the chosen product differs from the current one, by
        // supplier document, product id and taxable unit. For the same product link stays empty.
        if (!atual || atual->base.id != escolhido->base.id) {
            const auto& v = item->notaFiscalCompraProduto;
            link = c->getProdutoFornecedor(v ? v->cpfCnpjFornecedor : QString(), escolhido->base.id.value_or(QString()),
                                           v ? v->unidadeTrib() : QString());
        }
        const ProdutoDto p = *escolhido;
        QCoro::Task<void> salvando = emProgresso(QStringLiteral("Salvando produto..."), [c, p, link] { return c->vincularProduto(p, link); });
        co_await std::move(salvando);
        co_return true;
    });
    if (!co_await std::move(feito) || !self) co_return;
    if (dialogo_) {
        fechar();
        co_return;
    }
    c->setFormChanged(false);
    // Any value but nenhuma keeps the form on screen; vincular does so with the product fields
    // locked.
    opcao_ = Opcao::vincular;
    updateTextControllers();
}

QCoro::Task<void> ProdutoNotaFiscalWidget::desvincularProduto()
{
    QPointer<ProdutoNotaFiscalWidget> self(this);
    auto c = controller_;
    QCoro::Task<bool> feito = executar([this, self, c]() -> QCoro::Task<bool> {
        // The question is asked inside the exclusive action, so no other exclusive operation can
        // start while it is open.
        QCoro::Task<bool> perguntando = ConfirmDialog::confirm(this, QString(), QStringLiteral("Desvincular produto?"), QStringLiteral("Desvincular"));
        const bool sim = co_await std::move(perguntando);
        if (!self || !sim) co_return false;
        QCoro::Task<void> desvinculando = emProgresso(QStringLiteral("Desvinculando..."), [c] { return c->desvincularProduto(); });
        co_await std::move(desvinculando);
        co_return true;
    });
    if (!co_await std::move(feito) || !self) co_return;
    // The owner is told before fechar(), since closing the dialog leads to this panel being
    // destroyed.
    if (itemAlterado_) itemAlterado_(*item_);
    if (dialogo_) {
        fechar();
        co_return;
    }
    c->setFormChanged(false);
    // With no choice pending, the options return as soon as the controller reports the item as
    // having no product.
    opcao_ = Opcao::nenhuma;
    updateTextControllers();
}

QCoro::Task<void> ProdutoNotaFiscalWidget::salvar()
{
    // executar() has the same test, but it comes too late here: validating and saving the fields
    // below already write to the product.
    if (ocupado_) co_return;
    auto c = controller_;
    // With nothing changed there is nothing to store, so Save in the dialog acts as Close.
    if (dialogo_ && !c->formChanged.peek()) {
        fechar();
        co_return;
    }
    if (!form_->validate()) co_return;
    // Runs the fields' onSaved handlers, which put the description into the product; it must come
    // before the controller stores it.
    form_->save();
    QPointer<ProdutoNotaFiscalWidget> self(this);
    // Fixes the choice for the whole operation, so the message and the action agree.
    const bool cadastrar = opcao_ == Opcao::cadastrar;
    QCoro::Task<bool> feito = executar([this, c, cadastrar]() -> QCoro::Task<bool> {
        QCoro::Task<void> gravando =
            emProgresso(cadastrar ? QStringLiteral("Cadastrando produto...") : QStringLiteral("Salvando produto..."),
                        [c, cadastrar] { return cadastrar ? c->cadastrarProduto() : c->salvarFatorConversao(); });
        co_await std::move(gravando);
        co_return true;
    });
    if (!co_await std::move(feito) || !self) co_return;
    // Reset before the flag, so that a refresh set off by the flag already shows the product
    // fields locked.
    opcao_ = Opcao::nenhuma;
    c->setFormChanged(false);
    if (itemAlterado_) itemAlterado_(*item_);
    if (dialogo_) {
        fechar();
        co_return;
    }
    updateTextControllers();
}

void ProdutoNotaFiscalWidget::cancelar()
{
    // A running operation still works on the controller's product, so cancelling has to wait for
    // it to end.
    if (ocupado_) return;
    controller_->setFormChanged(false);
    opcao_ = Opcao::nenhuma;
    // Loads the same item again, as the constructor did, so the controller starts over from it
    // instead of from the abandoned edit.
    controller_->setEntradaItemStore(item_);
    updateTextControllers();
}

QCoro::Task<void> ProdutoNotaFiscalWidget::selecionarGrupo()
{
    QPointer<ProdutoNotaFiscalWidget> self(this);
    auto c = controller_;
    bool abrirSubgrupo = false;
    // abrirSubgrupo may be captured by reference because this coroutine waits for the action to
    // finish before it reads or leaves the variable. The false at the end makes the call
    // non-exclusive.
    QCoro::Task<bool> feito = executar([this, self, c, &abrirSubgrupo]() -> QCoro::Task<bool> {
        QCoro::Task<std::optional<ProdGrupoDto>> buscando = c->selecionarGrupo();
        const std::optional<ProdGrupoDto> grupo = co_await std::move(buscando);
        if (!self || !grupo) co_return false;
        // The pointer is copied, not referenced, so the changes below all go to the same product.
        const auto p = c->produto.peek();
        p->setProdGrupo(ProdGrupoStoreFactory::fromDto(*grupo));
        // Picking the same group again keeps its subgroup. A new group with one subgroup gets that
        // one; with none or several, the subgroup is cleared and its selection opens next.
        const auto& sub = p->prodSubgrupo.peek();
        // A subgroup of another group goes: the group's only one takes its place, else the user picks.
        if (!sub || sub->idProdGrupo != grupo->base.id) {
            if (grupo->prodSubgrupos.size() == 1) {
                p->setProdSubgrupo(ProdSubgrupoStoreFactory::fromDto(grupo->prodSubgrupos.front()));
            } else {
                p->clearProdSubgrupo();
                abrirSubgrupo = true;
            }
        }
        grupo_->setText(grupo->descricao.value_or(QString()));
        const auto& s = p->prodSubgrupo.peek();
        subgrupo_->setText(s ? s->descricao.peek().value_or(QString()) : QString());
        atualizarTela();
        co_return true;
    }, false);
    // The subgroup selection starts after the group action has ended, so it has its own error
    // handling and a failure there leaves the chosen group in place.
    if (!co_await std::move(feito) || !self || !abrirSubgrupo) co_return;
    QCoro::Task<void> sub = selecionarSubgrupo();
    co_await std::move(sub);
}

QCoro::Task<void> ProdutoNotaFiscalWidget::selecionarSubgrupo()
{
    QPointer<ProdutoNotaFiscalWidget> self(this);
    auto c = controller_;
    QCoro::Task<bool> feito = executar([this, self, c]() -> QCoro::Task<bool> {
        const auto p = c->produto.peek();
        // Taken before the selection opens; the answer is checked against this group. Without a
        // group an empty one is passed on.
        const ProdGrupoDto grupo = p->prodGrupo.peek() ? p->prodGrupo.peek()->toDto() : ProdGrupoDto{};
        QCoro::Task<std::optional<ProdSubgrupoDto>> buscando = c->selecionarSubgrupo(grupo);
        const std::optional<ProdSubgrupoDto> sub = co_await std::move(buscando);
        if (!self || !sub) co_return false;
        // Thrown inside the action, so executar() shows it as an error dialog and the product
        // keeps its earlier subgroup.
        if (sub->idProdGrupo != grupo.base.id) throw AppException(QStringLiteral("Subgrupo não está associado ao grupo"));
        p->setProdSubgrupo(ProdSubgrupoStoreFactory::fromDto(*sub));
        subgrupo_->setText(sub->descricao.value_or(QString()));
        co_return true;
    }, false);
    co_await std::move(feito);
}

// No error dialog here: a failure goes to the application's handling of uncaught errors.
QCoro::Task<void> ProdutoNotaFiscalWidget::selecionarUnidade()
{
    // The test is made here because this method does not go through executar(); it does not set
    // the flag either.
    if (ocupado_) co_return;
    QPointer<ProdutoNotaFiscalWidget> self(this);
    auto c = controller_;
    QCoro::Task<std::optional<ProdUnidadeDto>> buscando = c->selecionarUnidade();
    const std::optional<ProdUnidadeDto> unidade = co_await std::move(buscando);
    if (!self || !unidade) co_return;
    c->produto.peek()->setProdUnidade(ProdUnidadeStoreFactory::fromDto(*unidade));
    unidade_->setText(unidade->descricao.value_or(QString()));
    // A quantity counted in the old unit means nothing in the new one, so it starts again at 0.
    // The decimals and the text are then read back from the controller, after the unit has
    // changed.
    c->setQuantidade(0);
    quantidade_->setCasas(c->numeroCasasDecimaisQuantidade.peek());
    quantidade_->setTexto(c->quantidadeProdutoEntradaDisplay.peek());
}

void ProdutoNotaFiscalWidget::fechar()
{
    // route_ is set by show(), so an embedded panel has nothing to dismiss.
    if (route_) route_->dismiss();
}

QCoro::Task<void> ProdutoNotaFiscalWidget::show(QWidget* context, std::shared_ptr<ProdutoNotaFiscalController> controller,
                                                std::shared_ptr<EntradaItemStore> item, Editando editando, ItemAlterado itemAlterado)
{
    auto* route = new ModalRoute(context);
    route->setObjectName(QStringLiteral("Produto dialog"));
    // Over the whole window, edge to edge.
    route->setPlacement(ModalRoute::Placement::end);
    route->setPanelWidth(100000);
    // A click beside the panel does not close it, so a stray click cannot discard an edit.
    route->setBarrierDismissible(false);
    route->panel()->setStyleSheet(QStringLiteral("QFrame#drawerPanel { background: white; }"));
    auto* l = new QVBoxLayout(route->panel());
    l->setContentsMargins(0, 0, 0, 0);
    auto* painel = new ProdutoNotaFiscalWidget(std::move(controller), std::move(item), true, std::move(itemAlterado), std::move(editando));
    // The route is handed over after construction; until then fechar() would have no effect.
    painel->route_ = route;
    l->addWidget(painel);
    // The route can be destroyed along with its window while this waits, so it is tested before
    // being deleted. Deleting it takes the panel along, whose destructor tells the listener that
    // editing has ended.
    QPointer<ModalRoute> r(route);
    co_await route->showAndWait();
    if (r) r->deleteLater();
}
