/*
 * Builds the screen on which a manual entry is put together, and runs its asynchronous actions.
 * Two item lists, one for wide and one for narrow windows, share a single controller; reactions
 * redraw them when the entry changes, and their signals start coroutines on the page. The page
 * loads the entry once after it is first shown, then choosing a supplier, managing costs or
 * deleting go through the controller, with errors shown in a dialog. Code after a co_await checks
 * a QPointer first, since the page may be gone by then. Closing goes through fechar(), which also
 * lifts the guard on unsaved changes.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/pages/entrada_manual_cadastro_page.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/gerencia_custo/gerencia_custo_rota.h"
#include "modules/fornecedor/stores/fornecedor_store.h"
#include "modules/produto/components/button_add_item_widget.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Word wrap is on by default so long names don't widen the window; the money totals turn it off
// again to stay on one line. The object name is set only when given.
QLabel* rotulo(const QString& texto, const QString& estilo, const QString& nome = QString())
{
    auto* l = new QLabel(texto);
    l->setStyleSheet(estilo);
    l->setWordWrap(true);
    if (!nome.isEmpty()) l->setObjectName(nome);
    return l;
}

QFrame* divisor(Qt::Orientation o = Qt::Horizontal)
{
    auto* d = new QFrame;
    d->setFrameShape(o == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    d->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return d;
}

// One item: description, group - subgroup, "<quantity> x <cost>"; the total; "Remover".
QWidget* linhaItem(const std::shared_ptr<EntradaItemStore>& item, std::function<void()> remover)
{
    auto* w = new QWidget;
    // linha() recognises rows by this name and skips the dividers between them, so the two strings
    // must stay the same.
    w->setObjectName(QStringLiteral("itemEntradaManual"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 8, 0, 8);
    g->setVerticalSpacing(2);
    g->setHorizontalSpacing(8);
    const std::shared_ptr<ProdutoStore> p = item->produto.peek();
    // An item may have no product and a group may have no description; both end as empty text,
    // which leaves just the dash between the two names.
    const QString grupo = p ? p->prodGrupo.peek()->descricao.peek().value_or(QString()) : QString();
    const QString subgrupo = p ? p->prodSubgrupo.peek()->descricao.peek().value_or(QString()) : QString();
    const QString pequeno = QStringLiteral("font-size: 12px; color: #616161;");
    g->addWidget(rotulo(item->descricaoProduto.peek(), QStringLiteral("font-size: 15px;"), QStringLiteral("descricao")), 0, 0);
    g->addWidget(rotulo(grupo + QStringLiteral(" - ") + subgrupo, pequeno, QStringLiteral("grupoSubgrupo")), 1, 0);
    g->addWidget(rotulo(item->quantidadeDisplay.peek() + QStringLiteral(" x ") + DoubleExtension::money(item->precoCusto.peek()), pequeno,
                        QStringLiteral("quantidadeCusto")),
                 2, 0);
    auto* total = rotulo(DoubleExtension::money(item->precoCustoTotal.peek()), QStringLiteral("font-size: 15px; font-weight: 500;"),
                         QStringLiteral("total"));
    total->setWordWrap(false);
    // Spans the three text rows, so the total is centred against the whole item and not against
    // the description alone; the remove button does the same in the next column.
    g->addWidget(total, 0, 1, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    auto* r = new QToolButton;
    r->setObjectName(QStringLiteral("Remover"));
    r->setToolTip(QStringLiteral("Remover"));
    r->setAccessibleName(QStringLiteral("Remover"));
    r->setIcon(AppIcons::icon(AppIcons::Kind::highlightOff, QColor(0xC6, 0x28, 0x28), 24));
    r->setIconSize({24, 24});
    r->setAutoRaise(true);
    r->setCursor(Qt::PointingHandCursor);
    QObject::connect(r, &QToolButton::clicked, w, [remover = std::move(remover)] { remover(); });
    g->addWidget(r, 0, 2, 3, 1, Qt::AlignVCenter);
    // Only the text column stretches; the total and the button keep their natural width at the
    // right edge.
    g->setColumnStretch(0, 1);
    return w;
}

}  // namespace

ListagemItensEntradaManualWidget::ListagemItensEntradaManualWidget(std::shared_ptr<EntradaManualCadastroController> controller,
                                                                   bool mostrarAdicionar, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("ListagemItensEntradaManualWidget"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(8);

    auto* cab = new QHBoxLayout;
    cab->addWidget(rotulo(QStringLiteral("Fornecedor"), QStringLiteral("font-size: 16px; font-weight: 700;")));
    fornecedorButton_ = new QPushButton;
    fornecedorButton_->setObjectName(QStringLiteral("BtnFornecedor"));
    fornecedorButton_->setProperty("variant", QStringLiteral("text"));
    fornecedorButton_->setCursor(Qt::PointingHandCursor);
    connect(fornecedorButton_, &QPushButton::clicked, this, &ListagemItensEntradaManualWidget::fornecedorPressed);
    cab->addWidget(fornecedorButton_);
    cab->addStretch(1);
    col->addLayout(cab);
    fornecedor_ = rotulo(QString(), QString(), QStringLiteral("fornecedor"));
    col->addWidget(fornecedor_);
    col->addWidget(rotulo(QStringLiteral("Produtos"), QStringLiteral("font-size: 16px; font-weight: 700;")));

    corpo_ = new QStackedWidget;
    // Page 0 of the stack is the empty view and page 1 the scroll area. mostrar() and linhas() use
    // these numbers, so the order of the two addWidget calls matters.
    corpo_->addWidget(new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum produto adicionado.")));
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* lista = new QWidget;
    itens_ = new QVBoxLayout(lista);
    itens_->setContentsMargins(0, 0, 4, 0);
    itens_->setSpacing(0);
    // This stretch stays the last layout item for good and pushes the rows to the top. mostrar()
    // inserts before it and never removes it.
    itens_->addStretch();
    scroll_->setWidget(lista);
    corpo_->addWidget(scroll_);
    // The empty state's picture gives way before the window does: the list area takes what is left.
    corpo_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    col->addWidget(corpo_, 1);

    // Without this block adicionar_ stays null, which is the case in the wide layout, where the
    // item panel stands beside the list.
    if (mostrarAdicionar) {
        adicionar_ = new ButtonAddItemWidget(QStringLiteral("Adicionar produto"), [this] { emit adicionarPressed(); });
        adicionar_->setObjectName(QStringLiteral("Adicionar produto"));
        col->addWidget(adicionar_);
    }
    auto* totalLinha = new QHBoxLayout;
    totalLinha->addWidget(rotulo(QStringLiteral("Total"), QStringLiteral("font-size: 16px;")));
    totalLinha->addStretch(1);
    total_ = rotulo(QString(), QStringLiteral("font-size: 16px; font-weight: 600;"), QStringLiteral("totalEntrada"));
    total_->setWordWrap(false);
    totalLinha->addWidget(total_);
    col->addLayout(totalLinha);
    gerencia_ = new ButtonWidget([this] { emit gerenciaCustosPressed(); }, QStringLiteral("Gerência de custos"));
    gerencia_->setObjectName(QStringLiteral("Gerência de custos"));
    col->addWidget(gerencia_);

    EntradaManualCadastroController* c = controller_.get();
    // The first function only touches what the list depends on: the entry, its supplier, the item
    // collection and each item's quantity and cost. Tick carries no data, as mostrar() reads the
    // values again itself. A new observable shown in a row must also be read here, or its changes
    // won't redraw the list.
    reaction_ = std::make_unique<Reaction<Tick>>([c] {
        const auto& e = c->entrada();
        e->fornecedor();
        for (const auto& i : e->itens.items()) {
            i->quantidade();
            i->precoCusto();
        }
        return Tick{};
    }, [this](const Tick&) { mostrar(); });
    // Draws the starting state directly, without waiting for a first change.
    mostrar();
}

ListagemItensEntradaManualWidget::~ListagemItensEntradaManualWidget()
{
    // The other list of the page may be the registered one by now, so only a pointer to this very
    // list is cleared.
    if (controller_->scroll == this) controller_->scroll = nullptr;
}

// Qt reports a widget visible only when its ancestors are too, so the list of the hidden layout,
// or one behind the loading view or the empty view, answers false.
bool ListagemItensEntradaManualWidget::attached() const { return scroll_->isVisible(); }

void ListagemItensEntradaManualWidget::animateToEnd(int durationMs)
{
    QScrollBar* barra = scroll_->verticalScrollBar();
    // The end is read at every step: the rows just added may still be laid out.
    auto* a = new QVariantAnimation(barra);
    a->setDuration(durationMs);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setEasingCurve(QEasingCurve::InOutQuad);
    // The start is fixed once while the maximum is read live. From 100 with a maximum of 300, the
    // halfway step gives 100 + 200 * 0.5 = 200; if the maximum has grown to 400 by then, the same
    // step gives 250, and the last step still lands on the true end.
    const int inicio = barra->value();
    connect(a, &QVariantAnimation::valueChanged, barra, [barra, inicio](const QVariant& v) {
        barra->setValue(inicio + qRound((barra->maximum() - inicio) * v.toDouble()));
    });
    // The animation belongs to the scroll bar, so it dies with it if the page closes midway, and
    // otherwise deletes itself when it ends.
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

int ListagemItensEntradaManualWidget::linhas() const
{
    // Counts the items of the entry, not the widgets, because the layout also holds dividers and
    // the stretch.
    return corpo_->currentIndex() == 0 ? 0 : static_cast<int>(controller_->entrada.peek()->itens.size());
}

QWidget* ListagemItensEntradaManualWidget::linha(int i) const
{
    int n = 0;
    for (int k = 0; k < itens_->count(); ++k) {
        QWidget* w = itens_->itemAt(k)->widget();
        // The counter moves only on item rows, thanks to the short circuit. With row, divider, row
        // in the layout, linha(1) returns the widget at layout index 2. An index out of range
        // falls through to nullptr.
        if (w && w->objectName() == QStringLiteral("itemEntradaManual") && n++ == i) return w;
    }
    return nullptr;
}

// Rebuilds the whole list from the current entry rather than patching it, so pointers obtained
// from linha() are void after any redraw.
void ListagemItensEntradaManualWidget::mostrar()
{
    const std::shared_ptr<EntradaStore> e = controller_->entrada.peek();
    const std::shared_ptr<FornecedorStore> f = e->fornecedor.peek();
    fornecedorButton_->setText(f ? QStringLiteral("Alterar") : QStringLiteral("Selecionar"));
    fornecedor_->setText(f ? f->nomeFantasia : QStringLiteral("Nenhum fornecedor informado"));
    fornecedor_->setStyleSheet(f ? QStringLiteral("font-size: 15px;") : QStringLiteral("font-size: 12px; color: #616161;"));

    // Stops at one because the trailing stretch must survive. A layout item doesn't own its
    // widget, so the two are deleted separately.
    while (itens_->count() > 1) {
        QLayoutItem* item = itens_->takeAt(0);
        delete item->widget();
        delete item;
    }
    const auto& itens = e->itens.items();
    for (size_t i = 0; i < itens.size(); ++i) {
        // A divider goes before every row but the first. Three items give five widgets, and with
        // the stretch the layout counts six.
        if (i > 0) itens_->insertWidget(itens_->count() - 1, divisor());
        // Held weakly so a row doesn't keep its item alive: if the item is gone before the queued
        // removal runs, lock() yields null and nothing happens. The delay matters because removing
        // at once would redraw the list and delete the button while its clicked signal is still
        // being delivered.
        std::weak_ptr<EntradaItemStore> fraco = itens[i];
        EntradaManualCadastroController* c = controller_.get();
        itens_->insertWidget(itens_->count() - 1, linhaItem(itens[i], [c, fraco] {
            // Queued: the row goes with the list it is rebuilt from.
            QTimer::singleShot(0, [c, fraco] {
                if (auto item = fraco.lock()) c->removerEntradaItem(*item);
            });
        }));
    }
    corpo_->setCurrentIndex(itens.empty() ? 0 : 1);
    total_->setText(DoubleExtension::money(e->valorTotal.peek()));
    gerencia_->setEnabled(!itens.empty());
}

EntradaManualCadastroPage::EntradaManualCadastroPage(std::shared_ptr<EntradaManualCadastroController> controller,
                                                     std::optional<QString> idEntrada,
                                                     AdicionarItemEntradaManualWidget::CadastrarProduto cadastrar, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), idEntrada_(std::move(idEntrada)), cadastrar_(std::move(cadastrar))
{
    setObjectName(QStringLiteral("entradaManualCadastroPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    excluir_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::remove), QStringLiteral("Excluir entrada"), QStringLiteral("Excluir entrada"));
    // The actions are coroutines; detach() lets them run on their own, so each one catches and
    // shows its own errors.
    connect(excluir_, &QToolButton::clicked, this, [this] { detach(excluir()); });
    AppBarWidget::Options o;
    o.actions = {excluir_};
    col->addWidget(new AppBarWidget(QStringLiteral("Entrada manual"), o));

    corpo_ = new QStackedWidget;
    loading_ = new LoadWidget(true, QString(), true);
    // The loading view is page 0 and the layouts are page 1, the numbers loadingReaction_ switches
    // between.
    corpo_->addWidget(loading_);
    // Only the layout shown counts for the page's minimum width: the narrow one must fit 400.
    auto* layouts = new QWidget;
    auto* pilha = new QVBoxLayout(layouts);
    pilha->setContentsMargins(0, 0, 0, 0);
    corpo_->addWidget(layouts);
    col->addWidget(corpo_, 1);

    largoWidget_ = new QWidget;
    // Its minimum never holds the window wide: below 721 the narrow layout takes over.
    largoWidget_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* linha = new QHBoxLayout(largoWidget_);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    // Both lists exist for the page's whole life and follow the same controller, so a resize only
    // swaps which one is visible and loses no state.
    listaLarga_ = new ListagemItensEntradaManualWidget(controller_, false);
    painel_ = new AdicionarItemEntradaManualWidget(controller_, false, cadastrar_);
    linha->addWidget(listaLarga_, 1);
    linha->addWidget(divisor(Qt::Vertical));
    linha->addWidget(painel_, 1);
    listaEstreita_ = new ListagemItensEntradaManualWidget(controller_, true);
    pilha->addWidget(largoWidget_);
    pilha->addWidget(listaEstreita_);

    for (ListagemItensEntradaManualWidget* l : {listaLarga_, listaEstreita_}) {
        connect(l, &ListagemItensEntradaManualWidget::fornecedorPressed, this, [this] { detach(escolherFornecedor()); });
        connect(l, &ListagemItensEntradaManualWidget::gerenciaCustosPressed, this, [this] { detach(gerenciaCustos()); });
    }
    connect(listaEstreita_, &ListagemItensEntradaManualWidget::adicionarPressed, this, [this] {
        // The page is passed as a parameter and not captured: parameters are copied into the
        // coroutine frame, while captures would live in the temporary lambda, which is gone after
        // the first suspension.
        detach([](QPointer<EntradaManualCadastroPage> self) -> QCoro::Task<void> {
            if (!self) co_return;
            QCoro::Task<void> aberto = AdicionarItemEntradaManualWidget::show(self, self->controller_, self->cadastrar_);
            co_await std::move(aberto);
        }(QPointer<EntradaManualCadastroPage>(this)));
    });

    EntradaManualCadastroController* c = controller_.get();
    // "Excluir entrada" needs two conditions, loading finished and an entry already stored. This
    // reaction covers the first one changing, entradaReaction_ covers the entry being replaced,
    // and the lines after them set the starting state.
    loadingReaction_ = std::make_unique<Reaction<bool>>([c] { return c->loading.value(); }, [this](const bool& v) {
        corpo_->setCurrentIndex(v ? 0 : 1);
        excluir_->setVisible(!v && controller_->armazenada());
    });
    entradaReaction_ = std::make_unique<Reaction<Tick>>([c] {
        c->entrada();
        return Tick{};
    }, [this](const Tick&) { excluir_->setVisible(!controller_->loading.peek() && controller_->armazenada()); });
    corpo_->setCurrentIndex(controller_->loading.peek() ? 0 : 1);
    excluir_->setVisible(!controller_->loading.peek() && controller_->armazenada());
    // Runs last because it needs both layouts, and it registers the list that the controller
    // scrolls.
    escolherLayout();
}

EntradaManualCadastroPage::~EntradaManualCadastroPage()
{
    // The lists are child widgets and are destroyed only after this body, so the pointer is
    // dropped first. Their own shared_ptr keeps the controller alive for their destructors.
    controller_->scroll = nullptr;
}

ListagemItensEntradaManualWidget* EntradaManualCadastroPage::listagem() const { return largo_ ? listaLarga_ : listaEstreita_; }

void EntradaManualCadastroPage::escolherLayout()
{
    // The comparison is strict: a width of 720 is still narrow and 721 is wide.
    largo_ = width() > kLarguraMinimaLado;
    largoWidget_->setVisible(largo_);
    listaEstreita_->setVisible(!largo_);
    // Must follow every change of layout, or the controller would go on scrolling the hidden list.
    controller_->scroll = listagem();
}

void EntradaManualCadastroPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    escolherLayout();
}

void EntradaManualCadastroPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    escolherLayout();
    // A page can be shown again, for instance after another one covered it; loading a second time
    // would replace the entry being edited.
    if (aberta_) return;
    aberta_ = true;
    // After the first frame: the products and the entry together; a failure closes the page.
    QTimer::singleShot(0, this, [this] {
        detach([](QPointer<EntradaManualCadastroPage> self) -> QCoro::Task<void> {
            // The exception is stored because co_await is not allowed inside a catch block; the
            // dialog is awaited after it. The other actions of the page follow the same pattern.
            std::exception_ptr erro;
            try {
                // This copy keeps the controller alive while load() is suspended, even if the page
                // is destroyed meanwhile.
                auto controller = self->controller_;
                QCoro::Task<void> carregando = controller->load(self->idEntrada_);
                co_await std::move(carregando);
            } catch (...) {
                erro = std::current_exception();
            }
            if (!self || !erro) co_return;
            co_await ErrorDialog::show(self, erro);
            if (self) self->fechar();
        }(QPointer<EntradaManualCadastroPage>(this)));
    });
}

QCoro::Task<void> EntradaManualCadastroPage::escolherFornecedor()
{
    QPointer<EntradaManualCadastroPage> self(this);
    auto controller = controller_;
    std::exception_ptr erro;
    try {
        QCoro::Task<void> escolha = controller->escolherFornecedor();
        co_await std::move(escolha);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

// Checks the entry, asks for a missing supplier, opens the cost management and waits for its
// result. Declining the question, choosing no supplier or coming back without a result leaves this
// page open and the entry as it is.
QCoro::Task<void> EntradaManualCadastroPage::gerenciaCustos()
{
    QPointer<EntradaManualCadastroPage> self(this);
    auto controller = controller_;
    std::exception_ptr erro;
    try {
        // The button is disabled for an empty list, but the method is public and can be called
        // without it. The exception is caught below and shown like any other error.
        if (controller->entrada.peek()->itens.size() == 0)
            throw AppException(QStringLiteral("Adicione produtos na entrada para continuar."));
        if (!controller->entrada.peek()->fornecedor.peek()) {
            QCoro::Task<bool> pergunta = ConfirmDialog::confirm(this, QStringLiteral("Ops!"), QStringLiteral("Fornecedor não selecionado."),
                                                                QStringLiteral("SELECIONAR FORNECEDOR"), QStringLiteral("VOLTAR"));
            const bool selecionar = co_await std::move(pergunta);
            if (!self || !selecionar) co_return;
            QCoro::Task<void> escolha = controller->escolherFornecedor();
            co_await std::move(escolha);
            // The choice can end without a supplier, so the entry is read again instead of
            // assuming success.
            if (!self || !controller->entrada.peek()->fornecedor.peek()) co_return;
        }
        Router* router = Router::of(this);
        if (!router) co_return;
        const QVariantMap args = GerenciaCustoRota::argumentos(controller->entrada.peek());
        const QString path = QStringLiteral("./gerencia_custo");
        QCoro::Task<QVariant> aberta = router->push(path, args);
        const QVariant v = co_await std::move(aberta);
        if (!self) co_return;
        const std::optional<EstoqueFinalizacaoEntradaDto> r = GerenciaCustoRota::resultado(v);
        if (!r) co_return;
        std::shared_ptr<EntradaStore> finalizada = EntradaFactory::fromDto(r->entrada);
        // Listeners get the finished entry together with the id it had before, and they are told
        // before the page closes.
        controller->notifyOnDataChanged(*finalizada, r->idEntradaOld);
        fechar();
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> EntradaManualCadastroPage::excluir()
{
    QPointer<EntradaManualCadastroPage> self(this);
    auto controller = controller_;
    QCoro::Task<bool> pergunta = ConfirmDialog::confirm(this, QString(), QStringLiteral("Excluir a entrada?"), QStringLiteral("EXCLUIR"));
    const bool excluir = co_await std::move(pergunta);
    if (!self || !excluir) co_return;
    std::exception_ptr erro;
    try {
        // deleteEntrada() is called right here, while the capture is built, and returns the work
        // to do; only that returned function runs inside the dialog's job. As this happens within
        // the try, a failure while preparing is reported too.
        std::function<bool(LoadingDialogController&)> trabalho = [excluir = controller->deleteEntrada()](LoadingDialogController&) {
            excluir();
            return true;
        };
        QCoro::Task<bool> excluindo = LoadingDialog::inBackground<bool>(this, QStringLiteral("Excluindo a entrada..."), trabalho);
        co_await std::move(excluindo);
        if (!self) co_return;
        controller->notifyOnDataRemoved(controller->entrada.peek()->base.id.value_or(QString()));
        fechar();
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

void EntradaManualCadastroPage::fechar()
{
    // Set before pop(), because podeSair() would otherwise ask about unsaved changes again and
    // stop the page from closing.
    podeFechar_ = true;
    // Pops only while this page is on top; otherwise a late coroutine would close a different
    // page.
    if (Router* router = Router::of(this); router && router->currentPage() == this) router->pop();
}

// The answer has to be immediate but the question to the user is not. So leaving is refused for
// now, sair() asks, and a confirmed discard closes the page through fechar().
bool EntradaManualCadastroPage::podeSair()
{
    if (podeFechar_ || !controller_->alterado) return true;
    // A second attempt to leave while the question is open is refused without opening another
    // dialog.
    if (!saindo_) detach(sair());
    return false;
}

QCoro::Task<void> EntradaManualCadastroPage::sair()
{
    saindo_ = true;
    QPointer<EntradaManualCadastroPage> self(this);
    const bool descartar = co_await DiscardConfirmationWidget::show(this);
    if (!self) co_return;
    // Cleared on both answers, so a user who chose to stay is asked again next time.
    saindo_ = false;
    if (descartar) fechar();
}
