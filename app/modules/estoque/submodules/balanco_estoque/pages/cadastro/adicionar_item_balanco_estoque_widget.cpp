/*
 * Lets the user pick a product and a quantity and adds them to the count being edited, either as a
 * panel inside a page or as a full-screen dialog. A product arrives from the search field, from a
 * typed text or from a barcode scanner whose keys the panel catches itself; onSelectProduto()
 * stores it in selecionado_, and adicionarProduto() validates, asks for confirmations and hands it
 * to the controller. The fields work only while the count is pending. Changes made by code set
 * resetting_, so that they do not count as the user's edits.
 */
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/adicionar_item_balanco_estoque_widget.h"

#include <exception>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_controller.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/produto/components/busca/buscar_produto_text_form_field.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/painel_tela_cheia.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"

AdicionarItemBalancoEstoqueWidget::AdicionarItemBalancoEstoqueWidget(std::shared_ptr<BalancoEstoqueCadastroController> controller,
                                                                     bool emDialogo, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), emDialogo_(emDialogo)
{
    setObjectName(QStringLiteral("AdicionarItemBalancoEstoqueWidget"));
    // The panel itself takes the keys typed while none of its fields has the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    form_ = new FormGroup(this);

    // The title and the "Adicionar" button exist only in the embedded panel; show() gives the
    // dialog its own title and action. adicionar_ must therefore be checked for null.
    if (!emDialogo_) {
        auto* titulo = new QLabel(QStringLiteral("Adicionar produto"));
        titulo->setObjectName(QStringLiteral("tituloAdicionarProduto"));
        titulo->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
        col->addWidget(titulo);
    }

    // The callbacks capture a raw pointer; controller_ keeps the object alive as long as the
    // panel.
    BalancoEstoqueCadastroController* c = controller_.get();
    BuscarProdutoTextFormField::Options p;
    p.onSelected = [this](const ProdutoDto& produto) { onSelectProduto(produto); };
    p.search = [c](const QString& texto) { return c->getSuggestions(texto); };
    // The text is ignored: what matters is whether a product was really selected, so a typed
    // description alone does not pass.
    p.validator = [this](const QString&) -> std::optional<QString> {
        if (!selecionado_) return QStringLiteral("Nenhum produto selecionado");
        return std::nullopt;
    };
    p.onClear = [this] { onClearProduto(); };
    p.onSubmit = [this](const QString& texto) { detach(onSubmitted(texto)); };
    p.onChanged = [this, c](const QString& texto) {
        if (resetting_) return;
        // setText() clears QLineEdit's modified flag, so only text edited in the field itself
        // marks the count as having pending changes.
        if (produto_ && produto_->edit()->isModified()) c->alteracoesPendentes = true;
        atalhoQuantidade(texto);
    };
    p.mostrarEstoque = true;
    produto_ = new BuscarProdutoTextFormField(p);
    form_->add(produto_);
    col->addWidget(produto_);

    auto* dica = new QLabel(QStringLiteral("  * Busque pela descrição ou código de barras do produto."));
    dica->setObjectName(QStringLiteral("dicaBuscaProduto"));
    dica->setWordWrap(true);
    dica->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
    col->addWidget(dica);

    NumericUpDownFormFieldWidget::Options q;
    q.label = QStringLiteral("Quantidade");
    q.required = true;
    q.minimo = 0;
    q.maximo = kQuantidadeMaxima;
    q.step = 1;
    // Zero is accepted, so a product can be counted as having no stock. The first comparison is
    // negated, which also refuses a NaN, since every ordered comparison with one is false.
    q.validator = [](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
        double v = 0;
        try {
            v = StringExtension::convertToDouble(t);
        } catch (const std::invalid_argument&) {
            // Read again when adding, whose error names it.
            return std::nullopt;
        }
        if (!(v > -1)) return QStringLiteral("O valor deve ser maior que ") + DoubleExtension::formatted(-1);
        if (v > kQuantidadeMaxima) return QStringLiteral("O valor máximo é ") + DoubleExtension::formatted(kQuantidadeMaxima);
        return std::nullopt;
    };
    q.onChanged = [this, c](double) {
        if (!resetting_) c->alteracoesPendentes = true;
    };
    q.onSubmitted = [this] { detach(adicionarProduto()); };
    q.inputFormatters = utilvano::LineEditFormatter::Formatters{utilvano::InputMasked::digitsAndComma()};
    quantidade_ = new NumericUpDownFormFieldWidget(q);
    quantidade_->edit()->setObjectName(QStringLiteral("Quantidade"));
    // Without this guard the initial "0" could mark the count as changed before the user touched
    // it.
    resetting_ = true;
    quantidade_->edit()->setText(QStringLiteral("0"));
    resetting_ = false;
    form_->add(quantidade_);
    col->addWidget(quantidade_);

    if (!emDialogo_) {
        adicionar_ = new ButtonWidget([this] { detach(adicionarProduto()); }, QStringLiteral("Adicionar"));
        adicionar_->setObjectName(QStringLiteral("Adicionar"));
        col->addWidget(adicionar_);
    }
    col->addStretch(1);
    setTabOrder(produto_->edit(), quantidade_->edit());

    // A field losing the focus to nothing, or to another part of the panel, hands it to the
    // panel: a scanner still reaches the product text.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        if (antes == produto_->edit() || antes == quantidade_->edit()) keyboardRequestFocus(agora);
    });
    // Fields are checked on each change only after a failed addition has turned autovalidate on;
    // until then no error shows while the user is still typing.
    connect(form_, &FormGroup::changed, this, [this] {
        if (form_->autovalidate()) form_->validate();
    });
    // Both the count and its state are read inside the reaction, so it follows a replaced count as
    // well as a state change.
    status_ = std::make_unique<Reaction<bool>>(
        [c] { return c->balanco()->status() == EnumStatusBalancoEstoque::pendente; }, [this](const bool& p) { habilitar(p); });
    // Sets the starting state directly from the current count.
    habilitar(controller_->balanco.peek()->status.peek() == EnumStatusBalancoEstoque::pendente);
}

void AdicionarItemBalancoEstoqueWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show moves the focus; later ones leave it where it is.
    if (aberto_) return;
    aberto_ = true;
    // Once shown (the dialog form is shown after it is built), the product field is focused.
    QPointer<AdicionarItemBalancoEstoqueWidget> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->produto_->edit()->setFocus();
    });
}

// Ends the reaction first, because it calls habilitar(), which uses the fields.
AdicionarItemBalancoEstoqueWidget::~AdicionarItemBalancoEstoqueWidget() { status_.reset(); }

bool AdicionarItemBalancoEstoqueWidget::autovalidate() const { return form_->autovalidate(); }

// Besides disabling the fields, keeps the state in pendente_: adicionarProduto() and
// keyPressEvent() check it, which also covers the dialog's action button, not disabled here.
void AdicionarItemBalancoEstoqueWidget::habilitar(bool pendente)
{
    pendente_ = pendente;
    produto_->setEnabled(pendente);
    quantidade_->setEnabled(pendente);
    if (adicionar_) adicionar_->setEnabled(pendente);
}

bool AdicionarItemBalancoEstoqueWidget::campoComFoco() const { return produto_->edit()->hasFocus() || quantidade_->edit()->hasFocus(); }

void AdicionarItemBalancoEstoqueWidget::keyboardRequestFocus(QWidget* agora)
{
    if (campoComFoco() || !isVisible()) return;
    // A widget outside the panel keeps the focus it was given; taking it back would stop the user
    // from leaving the panel.
    if (agora && agora != this && !isAncestorOf(agora)) return;
    // The add button keeps its focus, so it can still be pressed from the keyboard.
    if (agora == adicionar_) return;
    setFocus(Qt::OtherFocusReason);
}

// Turns a number followed by an asterisk into the quantity: "12*" gives left(2) = "12", puts 12 in
// the quantity field and then empties the product text. The text must end with the asterisk, and
// the number is what comes before the first one. "abc*" fails to parse and stays as ordinary
// search text.
void AdicionarItemBalancoEstoqueWidget::atalhoQuantidade(const QString& texto)
{
    if (!texto.endsWith(QLatin1Char('*'))) return;
    bool ok = false;
    const double n = texto.left(texto.indexOf(QLatin1Char('*'))).toDouble(&ok);
    if (!ok || n < 0) return;
    quantidade_->edit()->setText(DoubleExtension::formatted(n));
    // Outside the change that led here.
    QPointer<AdicionarItemBalancoEstoqueWidget> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // The guard makes the product field's onChanged return early, so this clearing neither
        // marks a change nor runs the shortcut again.
        self->resetting_ = true;
        self->produto_->edit()->clear();
        self->resetting_ = false;
    });
}

// Prepares the panel for the next product after an addition. The product field is enabled again
// because onSelectProduto() had locked it, and the quantity restarts at 1, so a product scanned
// next goes in as one unit unless the user changes it.
void AdicionarItemBalancoEstoqueWidget::resetCampos()
{
    resetting_ = true;
    selecionado_.reset();
    produto_->edit()->clear();
    produto_->setFieldEnabled(true);
    quantidade_->edit()->setText(QStringLiteral("1"));
    // The errors are cleared after the texts: with autovalidate still on, emptying a field can
    // validate the form and mark it again.
    produto_->clearError();
    quantidade_->clearError();
    form_->setAutovalidate(false);
    resetting_ = false;
}

// Searches the text and, with exactly one match, selects and adds it in one go. No match is an
// error. Several matches are an error for typed text; for a scanner read the flow goes on to
// adicionarProduto(), whose validation marks the product field if nothing is selected.
QCoro::Task<void> AdicionarItemBalancoEstoqueWidget::onSubmitted(QString texto, bool leitorCodBarras)
{
    QPointer<AdicionarItemBalancoEstoqueWidget> self(this);
    produto_->edit()->setFocus();
    std::exception_ptr erro;
    try {
        const std::vector<ProdutoDto> encontrados = controller_->getSuggestions(texto);
        if (encontrados.size() == 1) {
            onSelectProduto(encontrados.front());
        } else if (encontrados.size() > 1) {
            if (!leitorCodBarras) throw AppException(QStringLiteral("Mais de um produto encontrado.\nSelecione qual deseja inserir."));
            produto_->edit()->setFocus();
        } else {
            throw AppException(QStringLiteral("Nenhum produto encontrado."));
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) {
        co_await ErrorDialog::show(this, erro);
    } else {
        QCoro::Task<void> adicionando = adicionarProduto();
        co_await std::move(adicionando);
    }
    // The panel may be gone after either wait, and in the dialog a finished addition closes it, so
    // only the embedded panel takes the focus back.
    if (self && !emDialogo_) self->produto_->edit()->setFocus();
}

// Tells whether adding the product needs a confirmation. A count with no chosen groups has no
// restriction, and a product already in the list does not raise the question again. For example,
// with groups A and B chosen, a product of group C returns true the first time and false once it
// has been added.
bool AdicionarItemBalancoEstoqueWidget::foraDosGrupos(const ProdutoStore& produto) const
{
    const BalancoEstoqueStore& b = *controller_->balanco.peek();
    if (b.grupos.items().empty()) return false;
    const auto& grupo = produto.prodGrupo.peek();
    const QString idGrupo = grupo ? grupo->base.id.value_or(QString()) : QString();
    for (const auto& g : b.grupos.items())
        if (g->id.peek() == idGrupo) return false;
    const QString idProduto = produto.base.id.value_or(QString());
    for (const auto& i : controller_->itensAdicionados.peek())
        if (i->idProduto() == idProduto) return false;
    return true;
}

// Passes its gates in order: pending count, valid form, very high quantity, group outside the
// count. Refusing either question ends the addition with the fields untouched, so the user can
// correct them.
QCoro::Task<void> AdicionarItemBalancoEstoqueWidget::adicionarProduto()
{
    QPointer<AdicionarItemBalancoEstoqueWidget> self(this);
    if (!pendente_) co_return;
    if (!form_->validate()) {
        // From the first failed attempt on, each change validates again, so the messages disappear
        // as the fields are corrected.
        form_->setAutovalidate(true);
        co_return;
    }
    std::exception_ptr erro;
    bool adicionado = false;
    try {
        if (!selecionado_) throw AppException(QStringLiteral("Produto não informado."));
        const QString texto = quantidade_->edit()->text().trimmed();
        double quantidade = 1;
        if (!texto.isEmpty()) {
            try {
                quantidade = StringExtension::convertToDouble(texto);
            } catch (const std::invalid_argument&) {
                // The form's validator lets unreadable text through, so this is where it is
                // refused, with the text in the message.
                throw AppException(QStringLiteral("Quantidade inválida: %1").arg(texto));
            }
        }
        // Own reference to the product: clearing the field while a question is open resets
        // selecionado_, but not this copy.
        std::shared_ptr<ProdutoStore> produto = selecionado_;
        bool seguir = true;
        // The limit itself passes without a question; only a larger quantity asks.
        if (quantidade > kQuantidadeAlta) {
            QCoro::Task<bool> pergunta = ConfirmDialog::confirm(this, QStringLiteral("Quantidade muito alta!"),
                                                                QStringLiteral("A quantidade informada é muito alta, deseja continuar?"),
                                                                QStringLiteral("CONTINUAR"));
            seguir = co_await std::move(pergunta);
        }
        // The first question may have outlived the panel, so `self` is tested before any member is
        // used.
        if (seguir && self && foraDosGrupos(*produto)) {
            const auto& grupo = produto->prodGrupo.peek();
            const QString mensagem = QStringLiteral("O produto \"%1\" está em um grupo não selecionado:\n• Grupo: \"%2\"\n\nDeseja adicionar o produto mesmo assim?")
                                      .arg(produto->descricao.peek(), grupo ? grupo->descricao.peek().value_or(QString()) : QString());
            QCoro::Task<bool> pergunta =
                ConfirmDialog::confirm(this, QStringLiteral("Grupo não selecionado!"), mensagem, QStringLiteral("ADICIONAR PRODUTO"));
            seguir = co_await std::move(pergunta);
        }
        if (seguir && self) {
            controller_->adicionarProduto(produto, quantidade);
            adicionado = true;
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    if (!adicionado) co_return;
    resetCampos();
    // In show(), this signal closes the dialog, so the coroutine returns without touching the
    // panel again.
    if (emDialogo_) {
        emit concluido();
        co_return;
    }
    QTimer::singleShot(50, this, [self] {
        if (self) self->produto_->edit()->setFocus();
    });
}

void AdicionarItemBalancoEstoqueWidget::onSelectProduto(const ProdutoDto& produto)
{
    // Selecting the same product twice keeps the current store and the text in the field.
    if (selecionado_ && selecionado_->base.id == produto.base.id) return;
    selecionado_ = ProdutoStoreFactory::fromDto(produto);
    resetting_ = true;
    produto_->edit()->setText(produto.descricao.value_or(QString()));
    resetting_ = false;
    // Locks the field so that its text keeps matching selecionado_; onClearProduto() and
    // resetCampos() unlock it.
    produto_->setFieldEnabled(false);
    if (form_->autovalidate()) produto_->validate();
}

// Drops the product but leaves the quantity, so another product can be chosen for the same amount.
void AdicionarItemBalancoEstoqueWidget::onClearProduto()
{
    selecionado_.reset();
    resetting_ = true;
    produto_->edit()->clear();
    resetting_ = false;
    produto_->setFieldEnabled(true);
    produto_->edit()->setFocus();
}

void AdicionarItemBalancoEstoqueWidget::keyPressEvent(QKeyEvent* event)
{
    // Only the keys the panel itself caught: an Enter a field let through arrives here too, and
    // may come after that field's addition closed the dialog.
    if (!pendente_ || !hasFocus()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int k = event->key();
    // Enter ends a scanner read: the text gathered so far is submitted with the scanner flag, so
    // several matches raise no error dialog.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        QGuiApplication::inputMethod()->hide();
        detach(onSubmitted(produto_->edit()->text(), true));
        return;
    }
    if (k == Qt::Key_Backspace) {
        const QString t = produto_->edit()->text();
        if (t.trimmed().isEmpty()) return;
        // Removes the last character by hand, since the field has no focus to handle the key:
        // "789" becomes "78".
        produto_->edit()->setText(t.left(t.size() - 1));
        return;
    }
    const QString texto = event->text();
    // Each printable key is appended to the product text, so a scanner sending 7, 8 and 9 leaves
    // "789" there. Ctrl and Alt combinations go to the base class, which keeps shortcuts out of
    // the text.
    if (!texto.isEmpty() && texto.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        produto_->edit()->setText(produto_->edit()->text() + texto);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs the panel as a full-screen dialog and completes when that closes, however it was closed;
// the result is not passed on. The dialog's action button starts the same adicionarProduto() as
// the embedded button.
QCoro::Task<void> AdicionarItemBalancoEstoqueWidget::show(QWidget* context, std::shared_ptr<BalancoEstoqueCadastroController> controller)
{
    auto* painel = new AdicionarItemBalancoEstoqueWidget(std::move(controller), true);
    PainelTelaCheia::Opcoes o;
    o.nome = QStringLiteral("AdicionarItemBalancoEstoqueTelaCheia");
    o.nomePainel = QStringLiteral("adicionarItemBalancoTelaCheia");
    o.titulo = QStringLiteral("Adicionar produto");
    o.textoAcao = QStringLiteral("Salvar");
    o.acao = [painel] { detach(painel->adicionarProduto()); };
    auto* d = new PainelTelaCheia(context, painel, std::move(o));
    // Only a successful addition emits the signal, so a failed or refused one leaves the dialog
    // open. With `d` as the context object, the connection ends with the dialog.
    QObject::connect(painel, &AdicionarItemBalancoEstoqueWidget::concluido, d, [d] { d->closeWith(true); });
    co_await d->showAndWait();
}
