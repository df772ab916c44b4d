/*
 * Shows a purchase invoice's items and lets the user settle each one, share the XML, delete the
 * invoice or go on to the cost review. The page builds one layout at a time: a loading view, a
 * list beside a panel, or a list alone. All of them work on the same shared controller, whose
 * entry, selected item and editing flag drive the redraws through reactions. Reactions read
 * observables by calling them, while ordinary code uses peek(). Actions are coroutines that can
 * outlive their widget, so they hold the controller by shared_ptr and recheck a QPointer after
 * waiting.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/pages/produtos_nota_fiscal_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produto_nota_fiscal_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produtos_nota_fiscal_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/pages/produto_nota_fiscal_widget.h"
#include "modules/estoque/submodules/gerencia_custo/gerencia_custo_rota.h"
#include "shared/classes/background.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_plugin.h"

namespace {

// Serves both to paint a row and to recognise a painted one: linhaVermelha searches the style
// sheet for this same text.
const QString kVermelho = QStringLiteral("#d32f2f");

// The content of one row, kept apart from the labels so that the list's reaction can compare it
// and atualizar can paint it from the same source.
struct LinhaTexto {
    QString titulo;
    QString barras;
    QString qtdNf;
    QString qtdProduto;
    bool vermelha = false;
};

// Whatever a row displays has to come through here: the list's reaction builds its key from these
// fields, so a text set elsewhere would not trigger a repaint. An item without a barcode or
// without its invoice line keeps the prefix with nothing after it.
LinhaTexto textoDe(const EntradaItemStore& i)
{
    LinhaTexto t;
    t.titulo = i.descricaoProduto();
    t.barras = QStringLiteral("Cód. barras: ") + i.codigoBarrasDisplay().value_or(QString());
    t.qtdNf = QStringLiteral("Qtd. NF: ") + (i.notaFiscalCompraProduto ? i.notaFiscalCompraProduto->qtdDisplay() : QString());
    t.qtdProduto = QStringLiteral("Qtd. produto: ") + i.quantidadeDisplay();
    t.vermelha = !i.produtoVinculado();
    return t;
}

// One row of the list; its labels are found by name.
QWidget* novaLinha()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("linha"));
    // The row widget lies on top of its list item, so mouse events must pass through it to the
    // list; otherwise itemClicked would not fire.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A plain QWidget paints a style sheet background only with this attribute, and atualizar
    // marks the selected row with a white one through the "linha" name.
    w->setAttribute(Qt::WA_StyledBackground);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(15, 8, 15, 8);
    v->setSpacing(2);
    auto* titulo = new QLabel;
    titulo->setObjectName(QStringLiteral("titulo"));
    titulo->setWordWrap(true);
    v->addWidget(titulo);
    auto* barras = new QLabel;
    barras->setObjectName(QStringLiteral("barras"));
    v->addWidget(barras);
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    auto* nf = new QLabel;
    nf->setObjectName(QStringLiteral("qtdNf"));
    h->addWidget(nf);
    h->addStretch(1);
    auto* prod = new QLabel;
    prod->setObjectName(QStringLiteral("qtdProduto"));
    h->addWidget(prod);
    v->addLayout(h);
    return w;
}

}  // namespace

// The estreita flag decides what a tap does and whether the selected row is marked. The list keeps
// its own copy of the actions, either of which may be empty and is tested before use.
ListagemProdutosNotaFiscalWidget::ListagemProdutosNotaFiscalWidget(std::shared_ptr<ProdutosNotaFiscalController> controller,
                                                                   bool estreita, ProdutosNotaFiscalAcoes acoes, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), estreita_(estreita), acoes_(std::move(acoes))
{
    setObjectName(QStringLiteral("listagemProdutosNotaFiscal"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* titulo = new QLabel(QStringLiteral("Produtos"));
    titulo->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px; padding: 12px 15px 8px 15px;"));
    col->addWidget(titulo);
    lista_ = new QListWidget;
    lista_->setObjectName(QStringLiteral("listaProdutos"));
    lista_->setFrameShape(QFrame::NoFrame);
    // Qt's own selection is off because the marked row follows the controller's
    // entradaItemSelected, which changes only once a switch has been accepted.
    lista_->setSelectionMode(QAbstractItemView::NoSelection);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; outline: 0; }"
                                         "QListWidget::item { border-bottom: 1px solid #e0e0e0; }"
                                         "QListWidget::item:focus { background: #eeeeee; }"));
    col->addWidget(lista_, 1);
    // Both signals are needed, since activation covers the keyboard. Where one click also
    // activates, tocar runs twice, and the second run stops at abrindo_ or finds the item already
    // selected.
    connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { detach(tocar(lista_->row(it))); });
    connect(lista_, &QListWidget::itemActivated, this, [this](QListWidgetItem* it) { detach(tocar(lista_->row(it))); });
    ButtonOptions b;
    b.key = QStringLiteral("Btn gerencia custos");
    gerencia_ = new ButtonWidget([this] {
        if (acoes_.gerenciaCustos) acoes_.gerenciaCustos();
    }, QStringLiteral("Gerência de custos"), b);
    auto* rodape = new QVBoxLayout;
    rodape->setContentsMargins(15, 10, 15, 15);
    rodape->addWidget(gerencia_);
    col->addLayout(rodape);

    // A raw pointer is enough here: controller_ keeps the object alive, and reacao_ is declared
    // last in the class, so it is destroyed before controller_.
    ProdutosNotaFiscalController* c = controller_.get();
    reacao_ = std::make_unique<Reaction<QString>>(
        [c] {
            // The key joins everything atualizar paints, so a change in any of it yields a
            // different string. With no editing, no selection and no entry it is "00"; an entry
            // adds "1" or "0" for unlinked products and then the text of each row. The selected
            // item takes part by address, which is enough to move the mark.
            QString s = QString::number(c->editandoProduto()) + QString::number(reinterpret_cast<quintptr>(c->entradaItemSelected().get()));
            const auto& e = c->entrada();
            if (!e) return s;
            s += QString::number(e->temProdutoNaoVinculado());
            for (const auto& i : e->itens.items()) {
                const LinhaTexto t = textoDe(*i);
                s += t.titulo + t.barras + t.qtdNf + t.qtdProduto + QString::number(t.vermelha) + u'|';
            }
            return s;
        },
        [this](const QString&) { atualizar(); });
    atualizar();
}

ListagemProdutosNotaFiscalWidget::~ListagemProdutosNotaFiscalWidget() = default;

// Rows are reused: the list is first trimmed or extended at its end, then every row is repainted
// by position. Going from 5 rows to 3 items deletes rows 4 and 3 and rewrites rows 0 to 2. Nothing
// is tied to an item between calls, so reordering needs no special care.
void ListagemProdutosNotaFiscalWidget::atualizar()
{
    const auto& e = controller_->entrada.peek();
    // This is a copy, so the items stay alive and in the same order throughout the repaint.
    const std::vector<std::shared_ptr<EntradaItemStore>> itens = e ? e->itens.items() : std::vector<std::shared_ptr<EntradaItemStore>>{};
    while (lista_->count() > static_cast<int>(itens.size())) delete lista_->takeItem(lista_->count() - 1);
    while (lista_->count() < static_cast<int>(itens.size())) {
        // Passing the list to the constructor already appends the item; adding it again would be
        // wrong.
        auto* it = new QListWidgetItem(lista_);
        lista_->setItemWidget(it, novaLinha());
    }
    const auto& selecionado = controller_->entradaItemSelected.peek();
    for (int r = 0; r < lista_->count(); ++r) {
        const LinhaTexto t = textoDe(*itens[static_cast<size_t>(r)]);
        QWidget* w = lista_->itemWidget(lista_->item(r));
        // Only the title and the product quantity turn red. An empty colour also clears the red
        // left from an earlier state of a reused row.
        const QString cor = t.vermelha ? QStringLiteral("color: %1;").arg(kVermelho) : QString();
        auto* titulo = w->findChild<QLabel*>(QStringLiteral("titulo"));
        titulo->setText(t.titulo);
        titulo->setStyleSheet(QStringLiteral("font-weight: 600;") + cor);
        w->findChild<QLabel*>(QStringLiteral("barras"))->setText(t.barras);
        w->findChild<QLabel*>(QStringLiteral("qtdNf"))->setText(t.qtdNf);
        auto* prod = w->findChild<QLabel*>(QStringLiteral("qtdProduto"));
        prod->setText(t.qtdProduto);
        prod->setStyleSheet(cor);
        // The narrow layout never marks a row, as its panel opens as a dialog instead of beside
        // the list.
        const bool marcado = !estreita_ && selecionado && selecionado == itens[static_cast<size_t>(r)];
        w->setStyleSheet(marcado ? QStringLiteral("QWidget#linha { background: white; }") : QString());
        // The list item has no text of its own because the labels draw it, so the title is handed
        // to accessibility tools here.
        lista_->item(r)->setData(Qt::AccessibleTextRole, t.titulo);
        // This has to follow the texts and styles: the item takes its height from the widget, and
        // a size read earlier would belong to the previous content.
        lista_->item(r)->setSizeHint(w->sizeHint());
    }
    // Costs can be reviewed only when an entry exists, all its products are linked and none is
    // being edited. One unlinked item among ten is enough to disable the button.
    const bool habilitado = e && !e->temProdutoNaoVinculado.peek() && !controller_->editandoProduto.peek();
    gerencia_->setEnabled(habilitado);
}

// Reads the labels themselves rather than the store, giving four strings in order: title, barcode,
// invoice quantity, product quantity. A row without a widget gives an empty list.
QStringList ListagemProdutosNotaFiscalWidget::textosLinha(int row) const
{
    QWidget* w = lista_->itemWidget(lista_->item(row));
    if (!w) return {};
    return {w->findChild<QLabel*>(QStringLiteral("titulo"))->text(), w->findChild<QLabel*>(QStringLiteral("barras"))->text(),
            w->findChild<QLabel*>(QStringLiteral("qtdNf"))->text(), w->findChild<QLabel*>(QStringLiteral("qtdProduto"))->text()};
}

// Judges by the colour in the title's style sheet, so it reports what was last painted, not the
// item's present state.
bool ListagemProdutosNotaFiscalWidget::linhaVermelha(int row) const
{
    QWidget* w = lista_->itemWidget(lista_->item(row));
    return w && w->findChild<QLabel*>(QStringLiteral("titulo"))->styleSheet().contains(kVermelho);
}

// Opens or selects the item of a row. Calls made while an earlier one is still waiting on a dialog
// or a question are dropped, as are rows outside the entry.
QCoro::Task<void> ListagemProdutosNotaFiscalWidget::tocar(int row)
{
    const auto& e = controller_->entrada.peek();
    if (abrindo_ || !e || row < 0 || row >= static_cast<int>(e->itens.size())) co_return;
    // The item and the controller are held as shared pointers because the entry or this widget may
    // be replaced while the coroutine is suspended.
    auto item = e->itens.items()[static_cast<size_t>(row)];
    auto c = controller_;
    QPointer<ListagemProdutosNotaFiscalWidget> self(this);
    abrindo_ = true;
    if (estreita_) {
        auto painel = acoes_.novoPainel ? acoes_.novoPainel() : nullptr;
        if (painel) {
            // show takes the editing callback before the item callback, the reverse of the
            // constructor used in mostrarPainel. Both capture the controller and not this widget,
            // so they stay valid if the list goes away under the dialog.
            QCoro::Task<void> aberto = ProdutoNotaFiscalWidget::show(
                this, painel, item, [c](bool v) { c->setEditandoProduto(v); }, [c](EntradaItemStore& i) { c->updateEntradaItens(i); });
            co_await std::move(aberto);
        }
    } else if (c->entradaItemSelected.peek() != item) {
        // A tap on the item already selected does nothing. Another item is selected at once,
        // unless the open panel is being edited; then the user must first agree to discard, and a
        // refusal leaves selection and panel as they were.
        bool trocar = true;
        if (c->editandoProduto.peek()) {
            QCoro::Task<bool> perguntando = DiscardConfirmationWidget::show(this);
            trocar = co_await std::move(perguntando);
        }
        if (trocar) c->setEntradaItemSelected(item);
    }
    if (self) abrindo_ = false;
}

ProdutosNotaFiscalLargePage::ProdutosNotaFiscalLargePage(std::shared_ptr<ProdutosNotaFiscalController> controller,
                                                         ProdutosNotaFiscalAcoes acoes, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), acoes_(std::move(acoes))
{
    setObjectName(QStringLiteral("produtosNotaFiscalLarge"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    listagem_ = new ListagemProdutosNotaFiscalWidget(controller_, false, acoes_);
    listagem_->setFixedWidth(kLarguraLista);
    h->addWidget(listagem_);
    auto* linha = new QFrame;
    linha->setFrameShape(QFrame::VLine);
    linha->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    h->addWidget(linha);
    direita_ = new QVBoxLayout;
    direita_->setContentsMargins(0, 0, 0, 0);
    h->addLayout(direita_, 1);
    // With nothing selected the first item is chosen, before the panel is first built, so the wide
    // layout opens on a product instead of the placeholder. An existing selection is kept.
    if (!controller_->entradaItemSelected.peek()) {
        const auto& e = controller_->entrada.peek();
        if (e && !e->itens.items().empty()) controller_->setEntradaItemSelected(e->itens.items().front());
    }
    ProdutosNotaFiscalController* c = controller_.get();
    reacao_ = std::make_unique<Reaction<std::shared_ptr<EntradaItemStore>>>([c] { return c->entradaItemSelected(); },
                                                                            [this](const std::shared_ptr<EntradaItemStore>&) { mostrarPainel(); });
    mostrarPainel();
}

// The reaction goes first so that a change of selection cannot call mostrarPainel on a page being
// torn down.
ProdutosNotaFiscalLargePage::~ProdutosNotaFiscalLargePage() { reacao_.reset(); }

// Replaces the right-hand side to match the selected item. Each item gets a new panel with a new
// controller, so no form state carries over from one product to the next.
void ProdutosNotaFiscalLargePage::mostrarPainel()
{
    const auto item = controller_->entradaItemSelected.peek();
    // Keeps the current panel, and whatever was typed in it, when the item is the same. The
    // comparison by address is reliable because mostrado_ keeps the shown item alive, so its
    // address cannot be reused.
    if (atual_ && item == mostrado_) return;
    mostrado_ = item;
    if (atual_) {
        direita_->removeWidget(atual_);
        delete atual_;
        atual_ = nullptr;
        // painel_ points to the same widget as atual_ whenever a panel is shown, so both must be
        // cleared together.
        painel_ = nullptr;
    }
    auto painelController = item && acoes_.novoPainel ? acoes_.novoPainel() : nullptr;
    // The placeholder stands in both when nothing is selected and when no panel controller could
    // be obtained, which leaves painel_ null.
    if (!item || !painelController) {
        atual_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum produto selecionado."));
    } else {
        auto c = controller_;
        painel_ = new ProdutoNotaFiscalWidget(
            painelController, item, false, [c](EntradaItemStore& i) { c->updateEntradaItens(i); }, [c](bool v) { c->setEditandoProduto(v); });
        atual_ = painel_;
    }
    direita_->addWidget(atual_);
}

ProdutosNotaFiscalSmallPage::ProdutosNotaFiscalSmallPage(std::shared_ptr<ProdutosNotaFiscalController> controller,
                                                         ProdutosNotaFiscalAcoes acoes, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("produtosNotaFiscalSmall"));
    // There is no panel to show a selection here, so it is cleared. As a result, widening the
    // window again opens the first item, not the one chosen before. It must come before controller
    // is moved into the list below.
    controller->setEntradaItemSelected(nullptr);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    listagem_ = new ListagemProdutosNotaFiscalWidget(std::move(controller), true, std::move(acoes));
    v->addWidget(listagem_);
}

ProdutosNotaFiscalPage::ProdutosNotaFiscalPage(std::shared_ptr<ProdutosNotaFiscalController> controller, QString idNotaFiscal,
                                               std::function<std::shared_ptr<ProdutoNotaFiscalController>()> novoPainel,
                                               SharePlugin* share, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), idNotaFiscal_(std::move(idNotaFiscal)), share_(share)
{
    setObjectName(QStringLiteral("produtosNotaFiscalPage"));
    acoes_.novoPainel = std::move(novoPainel);
    // The callback is copied into the layouts and the list, so it holds the page weakly and does
    // nothing once the page is gone.
    QPointer<ProdutosNotaFiscalPage> self(this);
    acoes_.gerenciaCustos = [self] {
        if (self) detach(self->gerenciaCustos());
    };
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    compartilhar_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::share), QStringLiteral("Compartilhar XML"),
                                         QStringLiteral("Btn compartilhar xml"));
    excluir_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::remove), QStringLiteral("Excluir nota fiscal"),
                                    QStringLiteral("Btn excluir nota fiscal"));
    for (QToolButton* b : {compartilhar_, excluir_}) b->setFocusPolicy(Qt::StrongFocus);
    connect(compartilhar_, &QToolButton::clicked, this, [this] { detach(compartilharXML()); });
    connect(excluir_, &QToolButton::clicked, this, [this] { detach(excluirNotaFiscal()); });
    AppBarWidget::Options bar;
    bar.actions = {compartilhar_, excluir_};
    col->addWidget(new AppBarWidget(QStringLiteral("Nota fiscal"), bar));
    area_ = new QVBoxLayout;
    area_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(area_, 1);

    ProdutosNotaFiscalController* c = controller_.get();
    // The key pairs the loading flag with the entry's address, so either the end of loading or a
    // new entry object rebuilds the layout. The rebuild is forced because the width, the only
    // other trigger, has not changed.
    reacao_ = std::make_unique<Reaction<QString>>(
        [c] { return QString::number(c->loading()) + QString::number(reinterpret_cast<quintptr>(c->entrada().get())); },
        [this](const QString&) { escolherLayout(true); });
    // Editing in the panel locks the page's own actions.
    editando_ = std::make_unique<Reaction<bool>>([c] { return c->editandoProduto(); }, [this](const bool& v) {
        compartilhar_->setEnabled(!v);
        excluir_->setEnabled(!v);
    });
    // Sets the buttons to the current state directly; the reaction above handles later changes.
    compartilhar_->setEnabled(!c->editandoProduto.peek());
    excluir_->setEnabled(!c->editandoProduto.peek());
    escolherLayout(true);
    // The first frame shows the loading view; the invoice is read on the event loop.
    QTimer::singleShot(0, this, [this] { detach(carregar()); });
}

// Stops both reactions before the members and child widgets they touch are destroyed.
ProdutosNotaFiscalPage::~ProdutosNotaFiscalPage()
{
    reacao_.reset();
    editando_.reset();
}

void ProdutosNotaFiscalPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    escolherLayout();
}

// Deletes the current layout and builds the one for the present state. The wide layout needs more
// than kLarguraLarga: 700 pixels is still narrow, 701 is wide. A rebuild also destroys an open
// embedded panel, so needless ones must be avoided.
void ProdutosNotaFiscalPage::escolherLayout(bool forcar)
{
    const bool carregando = controller_->loading.peek();
    const bool larga = width() > kLarguraLarga;
    // A resize only matters when it crosses the breakpoint, and not under the loading view.
    if (atual_ && !forcar && (carregando || larga == larga_)) return;
    // Resizes under the loading view return before this line and leave larga_ stale. That is
    // harmless: the forced call after loading measures again, so a window widened from 600 to 900
    // meanwhile gets the wide layout.
    larga_ = larga;
    if (atual_) {
        area_->removeWidget(atual_);
        delete atual_;
        atual_ = nullptr;
    }
    if (carregando) atual_ = new LoadWidget(true);
    else if (larga) atual_ = new ProdutosNotaFiscalLargePage(controller_, acoes_);
    else atual_ = new ProdutosNotaFiscalSmallPage(controller_, acoes_);
    area_->addWidget(atual_);
}

QCoro::Task<void> ProdutosNotaFiscalPage::carregar()
{
    QPointer<ProdutosNotaFiscalPage> self(this);
    auto c = controller_;
    // C++ does not allow co_await inside a catch handler, so the error is stored and its dialog is
    // shown after the block. The other actions of the page do the same.
    std::exception_ptr erro;
    try {
        QCoro::Task<void> lendo = c->load(idNotaFiscal_);
        co_await std::move(lendo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (self && erro) co_await ErrorDialog::show(self, erro);
}

// Writes the XML under a progress dialog, then hands the file and its text to the share plugin.
// ocupado_ is common to sharing, deletion and cost review, so only one of them runs at a time.
QCoro::Task<void> ProdutosNotaFiscalPage::compartilharXML()
{
    if (ocupado_ || controller_->editandoProduto.peek()) co_return;
    ocupado_ = true;
    QPointer<ProdutosNotaFiscalPage> self(this);
    auto c = controller_;
    // A plugin given to the constructor takes precedence over the shared instance.
    SharePlugin* share = share_ ? share_ : &SharePlugin::instance();
    std::exception_ptr erro;
    try {
        std::function<QCoro::Task<ProdutosNotaFiscalController::XmlCompartilhado>(LoadingDialogController&)> op =
            [c](LoadingDialogController&) -> QCoro::Task<ProdutosNotaFiscalController::XmlCompartilhado> {
            ProdutosNotaFiscalController::XmlCompartilhado x = c->compartilharXML();
            co_return x;
        };
        QCoro::Task<ProdutosNotaFiscalController::XmlCompartilhado> escrevendo =
            LoadingDialog::inProgress<ProdutosNotaFiscalController::XmlCompartilhado>(this, QStringLiteral("Compartilhando XML..."), op);
        const ProdutosNotaFiscalController::XmlCompartilhado x = co_await std::move(escrevendo);
        // If the page closed while the file was being written, nothing is shared. The plugin's
        // answer is not examined, so a share that is cancelled ends quietly.
        if (self) {
            QCoro::Task<std::optional<SharePluginResponse>> compartilhando = share->awaitShareFiles({x.arquivo}, x.texto);
            co_await std::move(compartilhando);
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) co_await ErrorDialog::show(self, erro);
    // Checked again because the page may have closed while the error dialog was open.
    if (self) self->ocupado_ = false;
}

// Asks first, deletes under a progress dialog and closes the page only if the deletion finished. A
// refusal or an error leaves the page open.
QCoro::Task<void> ProdutosNotaFiscalPage::excluirNotaFiscal()
{
    if (ocupado_ || controller_->editandoProduto.peek()) co_return;
    ocupado_ = true;
    QPointer<ProdutosNotaFiscalPage> self(this);
    auto c = controller_;
    std::exception_ptr erro;
    bool excluida = false;
    try {
        QCoro::Task<bool> perguntando = ConfirmDialog::confirm(this, QString(), QStringLiteral("Excluir a nota fiscal?"), QStringLiteral("EXCLUIR"));
        const bool sim = co_await std::move(perguntando);
        // The page may have gone while the question was open, and the progress dialog below needs
        // it as its context.
        if (self && sim) {
            std::function<QCoro::Task<bool>(LoadingDialogController&)> op = [c](LoadingDialogController&) -> QCoro::Task<bool> {
                // The controller is captured by shared_ptr, so a deletion already under way can
                // finish even if the page is destroyed.
                QCoro::Task<void> excluindo = Background::run([c] { c->excluirNotaFiscal(); });
                co_await std::move(excluindo);
                co_return true;
            };
            QCoro::Task<bool> progresso = LoadingDialog::inProgress<bool>(this, QStringLiteral("Excluindo a nota fiscal..."), op);
            excluida = co_await std::move(progresso);
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    ocupado_ = false;
    if (erro) {
        co_await ErrorDialog::show(self, erro);
        co_return;
    }
    // Closes with an empty QVariant, which callers can tell from the false that sair gives on a
    // plain back.
    if (excluida) fechar(QVariant());
}

QCoro::Task<void> ProdutosNotaFiscalPage::gerenciaCustos()
{
    if (ocupado_) co_return;
    QPointer<ProdutosNotaFiscalPage> self(this);
    // The list button is disabled in blocked states, but this method is public, so the controller
    // is asked again and its non-empty reason is shown to the user.
    const QString motivo = controller_->motivoBloqueioGerenciaCusto();
    if (!motivo.isEmpty()) {
        co_await ErrorDialog::show(this, motivo);
        co_return;
    }
    Router* router = Router::of(this);
    if (!router) co_return;
    // Set only after the early exits above, so none of them leaves the page marked as busy.
    ocupado_ = true;
    QCoro::Task<QVariant> aberta =
        router->push(QStringLiteral("./gerencia_custo"), GerenciaCustoRota::argumentos(controller_->entrada.peek()));
    const QVariant r = co_await std::move(aberta);
    if (!self) co_return;
    ocupado_ = false;
    // A positive result from the cost review closes this page too; otherwise the user returns to
    // the invoice.
    if (GerenciaCustoRota::resultado(r)) fechar(QVariant());
}

// podeFechar_ is set first so that podeSair agrees from now on and does not ask again. The pop
// happens only while this page is on top; otherwise it would remove some other page.
void ProdutosNotaFiscalPage::fechar(const QVariant& resultado)
{
    podeFechar_ = true;
    if (Router* router = Router::of(this); router && router->currentPage() == this) router->pop(resultado);
}

// The answer must be immediate, but the discard question has to wait for the user. So the first
// request is refused and sair carries on, closing the page itself if allowed. saindo_ keeps
// repeated back presses from stacking questions.
bool ProdutosNotaFiscalPage::podeSair()
{
    if (podeFechar_) return true;
    if (!saindo_) detach(sair());
    return false;
}

// Asks about discarding only while a product is being edited; with no edit it goes straight to
// closing. When the user refuses, clearing saindo_ lets the next back press ask again.
QCoro::Task<void> ProdutosNotaFiscalPage::sair()
{
    saindo_ = true;
    QPointer<ProdutosNotaFiscalPage> self(this);
    bool sair = true;
    if (controller_->editandoProduto.peek()) {
        QCoro::Task<bool> perguntando = DiscardConfirmationWidget::show(this);
        sair = co_await std::move(perguntando);
    }
    if (!self) co_return;
    saindo_ = false;
    if (sair) fechar(QVariant(false));
}
