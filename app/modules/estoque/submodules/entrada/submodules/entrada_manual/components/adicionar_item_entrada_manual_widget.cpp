/*
 * Builds the panel that puts one product, with its cost and quantity, on the manual stock entry
 * held by the shared controller. Choosing a search result, or pressing Enter with a single match,
 * fills selecionado_; adicionarProduto then validates the form, sends the item to the controller
 * and empties the fields. When the product doesn't exist yet, cadastrarProduto opens the
 * registration callback and adds what it returns. The flag resetting_ marks text written by the
 * code itself, so that it isn't taken for an edit by the operator.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/adicionar_item_entrada_manual_widget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/entrada_manual_campos.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_cadastro_controller.h"
#include "modules/produto/components/busca/buscar_produto_text_form_field.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/painel_tela_cheia.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

QString custoInicial() { return DoubleExtension::moneyWithoutSymbol(0).trimmed(); }

std::vector<ProdutoDto> comoVetor(const QList<ProdutoDto>& l) { return {l.begin(), l.end()}; }

}  // namespace

AdicionarItemEntradaManualWidget::AdicionarItemEntradaManualWidget(std::shared_ptr<EntradaManualCadastroController> controller,
                                                                   bool telaCheia, CadastrarProduto cadastrar, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), telaCheia_(telaCheia), cadastrar_(std::move(cadastrar))
{
    setObjectName(QStringLiteral("AdicionarItemEntradaManualWidget"));
    // The panel itself takes the keys typed while none of its fields has the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    form_ = new FormGroup(this);

    auto* titulo = new QLabel(QStringLiteral("Adicionar produto"));
    titulo->setObjectName(QStringLiteral("tituloAdicionarProduto"));
    titulo->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    col->addWidget(titulo);

    EntradaManualCadastroController* c = controller_.get();
    BuscarProdutoTextFormField::Options p;
    p.onSelected = [this](const ProdutoDto& produto) { onSelectProduto(produto); };
    p.search = [c](const QString& texto) { return comoVetor(c->getProdutosByText(texto)); };
    // The text is ignored: typing a full description isn't enough, as the item needs the
    // ProdutoDto that a selection stores in selecionado_.
    p.validator = [this](const QString&) -> std::optional<QString> {
        if (!selecionado_) return QStringLiteral("Nenhum produto selecionado");
        return std::nullopt;
    };
    p.onCadastrar = [this] { detach(cadastrarProduto()); };
    p.onClear = [this] { onClearProduto(); };
    // QLineEdit raises its modified flag for typing and lowers it on setText, so only the
    // operator's own typing marks the entry as changed. The null check covers a call made while
    // the field is still being constructed.
    p.onChanged = [this, c](const QString&) {
        if (!resetting_ && produto_ && produto_->edit()->isModified()) c->alterado = true;
    };
    produto_ = new BuscarProdutoTextFormField(p);
    form_->add(produto_);
    col->addWidget(produto_);

    auto* dica = new QLabel(QStringLiteral("  * Busque pela descrição ou código de barras do produto."));
    dica->setObjectName(QStringLiteral("dicaBuscaProduto"));
    dica->setWordWrap(true);
    dica->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
    col->addWidget(dica);

    auto* linha = new QHBoxLayout;
    linha->setSpacing(12);
    custo_ = EntradaManualCampos::precoCusto(custoInicial(), [c](const QString&) { c->alterado = true; });
    // resetCampos writes "0" here with setText; without the check on resetting_, emptying the
    // panel would mark the entry as changed. Enter in this field adds the item.
    quantidade_ = EntradaManualCampos::quantidade(QStringLiteral("0"), [this, c] {
        if (!resetting_) c->alterado = true;
    }, [this] { detach(adicionarProduto()); });
    form_->add(custo_);
    form_->add(quantidade_);
    linha->addWidget(custo_, 1, Qt::AlignTop);
    linha->addWidget(quantidade_, 1, Qt::AlignTop);
    col->addLayout(linha);
    connect(custo_->edit(), &QLineEdit::returnPressed, this, [this] { quantidade_->edit()->setFocus(); });

    // Full screen has no button of its own, so adicionar_ stays null there; the surrounding
    // PainelTelaCheia runs adicionarProduto as its action.
    if (!telaCheia_) {
        adicionar_ = new ButtonWidget([this] { detach(adicionarProduto()); }, QStringLiteral("Adicionar"));
        adicionar_->setObjectName(QStringLiteral("Adicionar"));
        col->addWidget(adicionar_);
    }
    col->addStretch(1);

    setTabOrder(produto_->edit(), custo_->edit());
    setTabOrder(custo_->edit(), quantidade_->edit());

    // A field losing the focus to nothing, or to another part of the panel, hands it to the
    // panel: a scanner still reaches the product text.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        const bool eraCampo = antes == produto_->edit() || antes == custo_->edit() || antes == quantidade_->edit();
        if (eraCampo) keyboardRequestFocus(agora);
    });
    connect(form_, &FormGroup::changed, this, [this] {
        if (form_->autovalidate()) form_->validate();
    });
    QTimer::singleShot(0, this, [this] { produto_->edit()->setFocus(); });
}

AdicionarItemEntradaManualWidget::~AdicionarItemEntradaManualWidget() = default;

bool AdicionarItemEntradaManualWidget::autovalidate() const { return form_->autovalidate(); }

bool AdicionarItemEntradaManualWidget::campoComFoco() const
{
    return produto_->edit()->hasFocus() || custo_->edit()->hasFocus() || quantidade_->edit()->hasFocus();
}

void AdicionarItemEntradaManualWidget::keyboardRequestFocus(QWidget* agora)
{
    // Qt has already moved the focus when focusChanged arrives, so a jump between two of the
    // fields ends here. A hidden panel takes nothing.
    if (campoComFoco() || !isVisible()) return;
    if (agora && agora != this && !isAncestorOf(agora)) return;
    if (agora == adicionar_) return;
    setFocus(Qt::OtherFocusReason);
}

void AdicionarItemEntradaManualWidget::resetCampos()
{
    resetting_ = true;
    selecionado_.reset();
    produto_->edit()->clear();
    produto_->setFieldEnabled(true);
    custo_->setTextoSemEditar(custoInicial());
    quantidade_->edit()->setText(QStringLiteral("0"));
    // Errors are cleared after the texts are written: with autovalidate still on, a change
    // reported by the form would validate the emptied fields and bring the messages back.
    for (LineEditFormField* f : {static_cast<LineEditFormField*>(produto_), static_cast<LineEditFormField*>(custo_),
                                 static_cast<LineEditFormField*>(quantidade_)})
        f->clearError();
    form_->setAutovalidate(false);
    resetting_ = false;
}

// Validates, reads the two numbers, hands the item to the controller and resets the form. A
// failure leaves the fields as typed, so the operator can correct them and try again.
QCoro::Task<void> AdicionarItemEntradaManualWidget::adicionarProduto()
{
    QPointer<AdicionarItemEntradaManualWidget> self(this);
    if (!form_->validate()) {
        form_->setAutovalidate(true);
        co_return;
    }
    // co_await isn't allowed inside a catch block, so the exception is kept here and shown after
    // it.
    std::exception_ptr erro;
    try {
        const double custo = EntradaManualCampos::valor(custo_->text());
        const double quantidade = EntradaManualCampos::valor(quantidade_->text());
        if (!selecionado_) throw AppException(QStringLiteral("Produto não informado."));
        controller_->adicionarEntradaItem(custo, *selecionado_, quantidade);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    resetCampos();
    if (telaCheia_) {
        emit concluido();
        co_return;
    }
    // Embedded, the panel stays for the next item, so the cursor returns to the product field
    // after 50 ms.
    QTimer::singleShot(50, this, [self] {
        if (self) self->produto_->edit()->setFocus();
    });
}

void AdicionarItemEntradaManualWidget::onSelectProduto(const ProdutoDto& produto)
{
    // Choosing the product already held changes nothing, so a cost the operator has typed over
    // isn't replaced by the product's own.
    if (selecionado_ && selecionado_->base.id == produto.base.id) return;
    selecionado_ = produto;
    resetting_ = true;
    produto_->edit()->setText(produto.descricao.value_or(QString()));
    resetting_ = false;
    produto_->setFieldEnabled(false);
    // The product's own cost is where the entry starts; the operator types over it when it changed.
    if (produto.precoCusto > 0) custo_->setTextoSemEditar(DoubleExtension::moneyWithoutSymbol(produto.precoCusto).trimmed());
    if (form_->autovalidate()) produto_->validate();
    // The whole cost is selected so that the first digit typed replaces it. With a precoCusto of
    // 0, that is still the text from before the selection.
    custo_->edit()->setFocus();
    custo_->edit()->selectAll();
}

void AdicionarItemEntradaManualWidget::onClearProduto()
{
    selecionado_.reset();
    resetting_ = true;
    produto_->edit()->clear();
    resetting_ = false;
    produto_->setFieldEnabled(true);
    produto_->edit()->setFocus();
}

// Registers a product that isn't in the catalogue and puts it on the entry at once, with the cost
// and quantity from the dialog in place of the panel's own.
QCoro::Task<void> AdicionarItemEntradaManualWidget::cadastrarProduto()
{
    if (!cadastrar_) co_return;
    QPointer<AdicionarItemEntradaManualWidget> self(this);
    auto controller = controller_;
    std::exception_ptr erro;
    try {
        QCoro::Task<std::optional<CadastroProdutoEntradaManualResultado>> aberto =
            cadastrar_(this, produto_->edit()->text(), telaCheia_, custo_->text(), quantidade_->text());
        const std::optional<CadastroProdutoEntradaManualResultado> r = co_await std::move(aberto);
        // The panel may be destroyed during the wait, and an empty result means the dialog was
        // left without saving; in neither case is anything added.
        if (!self || !r) co_return;
        controller->adicionarNovoProduto(r->produto);
        controller->adicionarEntradaItem(r->precoCustoEntrada, r->produto, r->quantidadeEntrada);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    resetCampos();
    if (telaCheia_) emit concluido();
}

void AdicionarItemEntradaManualWidget::keyPressEvent(QKeyEvent* event)
{
    // Only the keys the panel itself caught: an Enter a field let through arrives here too, and
    // may come after that field's addition closed the dialog.
    if (!hasFocus()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int k = event->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        QGuiApplication::inputMethod()->hide();
        try {
            // A barcode scanned while the panel has the focus arrives as single keys: 7, 8 and 9
            // build the text "789" through the last branch, and Enter then searches for it. One
            // match is selected at once; several send the focus to the product field.
            const QList<ProdutoDto> encontrados = controller_->getProdutosByText(produto_->edit()->text());
            if (encontrados.size() == 1) onSelectProduto(encontrados.front());
            else if (encontrados.size() > 1) produto_->edit()->setFocus();
            else throw AppException(QStringLiteral("Nenhum produto encontrado."));
        } catch (...) {
            // Exceptions mustn't escape a Qt event handler, so a failed search and the exception
            // thrown above both end in this dialog. It is detached because the handler can't wait
            // for it.
            detach(ErrorDialog::show(this, std::current_exception()));
        }
        return;
    }
    if (k == Qt::Key_Backspace) {
        const QString t = produto_->edit()->text();
        if (t.trimmed().isEmpty()) return;
        produto_->edit()->setText(t.left(t.size() - 1));
        return;
    }
    const QString texto = event->text();
    // isPrint leaves out control characters such as Escape and Tab, and Ctrl or Alt combinations
    // go on to QWidget, so shortcuts are not typed into the field.
    if (!texto.isEmpty() && texto.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        produto_->edit()->setText(produto_->edit()->text() + texto);
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> AdicionarItemEntradaManualWidget::show(QWidget* context, std::shared_ptr<EntradaManualCadastroController> controller,
                                                          CadastrarProduto cadastrar)
{
    auto* painel = new AdicionarItemEntradaManualWidget(std::move(controller), true, std::move(cadastrar));
    PainelTelaCheia::Opcoes o;
    o.nome = QStringLiteral("AdicionarItemEntradaManualTelaCheia");
    o.nomePainel = QStringLiteral("adicionarItemTelaCheia");
    o.titulo = QStringLiteral("Adicionar produto");
    o.textoAcao = QStringLiteral("Adicionar");
    o.acao = [painel] { detach(painel->adicionarProduto()); };
    auto* d = new PainelTelaCheia(context, painel, std::move(o));
    // Closing here is what lets the wait below finish once an item has been added.
    QObject::connect(painel, &AdicionarItemEntradaManualWidget::concluido, d, [d] { d->closeWith(true); });
    co_await d->showAndWait();
}
