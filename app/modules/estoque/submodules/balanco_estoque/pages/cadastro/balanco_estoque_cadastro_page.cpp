/*
 * Shows the count editor: the item list, with the entry panel beside it when the window is wide or
 * opened on demand when it is narrow. The first show starts `carregar`, which loads the controller
 * and then has `montar` build the content; a change of status or a crossing of the width limit
 * builds it again. The list redraws itself from the controller's derived values. `continuar`,
 * `excluir` and `sair` end the page through the router and set `saindo_` first, so that `podeSair`
 * lets it go. After a wait they check a weak pointer to the page before using it.
 */
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/balanco_estoque/pages/balanco_estoque_widgets.h"
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_controller.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/prod_unidade_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/services/logger.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Builds one row from the values of the moment, read with `peek()`; the row does not follow later
// changes, and `mostrar()` replaces it instead. An item without a product gives blank texts and a
// quantity with no decimals.
QWidget* linhaItem(const BalancoEstoqueItemStore& i, bool removivel, std::function<void()> remover)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("itemBalanco"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(16, 8, 8, 8);
    g->setVerticalSpacing(2);
    const auto& p = i.produto.peek();
    auto* d = new QLabel(p ? p->descricao.peek() : QString());
    d->setWordWrap(true);
    auto* gs = new QLabel(p ? balanco_widgets::grupoSubgrupo(*p) : QString());
    gs->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
    auto* q = new QLabel(DoubleExtension::numberFormat(i.qtdEstoque.peek(), p ? p->numeroCasasDecimaisEstoque.peek() : 0) + QLatin1Char(' ') +
                         (p ? balanco_widgets::unidade(*p) : QString()));
    q->setObjectName(QStringLiteral("quantidade"));
    q->setStyleSheet(QStringLiteral("font-weight: 500;"));
    g->addWidget(d, 0, 0);
    g->addWidget(gs, 1, 0);
    // Spans both text rows, so the quantity stands centred beside description and group.
    g->addWidget(q, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    if (removivel) {
        auto* r = new QToolButton;
        r->setObjectName(QStringLiteral("remover"));
        r->setToolTip(QStringLiteral("Remover"));
        r->setIcon(AppIcons::icon(AppIcons::Kind::highlightOff, QColor(QStringLiteral("#D32F2F"))));
        r->setAutoRaise(true);
        // The row is the connection's context, so the callback goes away with it.
        QObject::connect(r, &QToolButton::clicked, w, std::move(remover));
        g->addWidget(r, 0, 2, 2, 1, Qt::AlignVCenter);
    }
    g->setColumnStretch(0, 1);
    return w;
}

}  // namespace

// ---- item list ----

ListagemItensBalancoEstoqueWidget::ListagemItensBalancoEstoqueWidget(std::shared_ptr<BalancoEstoqueCadastroController> controller,
                                                                     bool exibirBotaoAdicionar, std::function<void()> adicionar,
                                                                     std::function<void()> continuar, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), continuarAcao_(std::move(continuar)), exibirBotaoAdicionar_(exibirBotaoAdicionar)
{
    // Builds the fixed frame once: group header, body and footer. What depends on the count is
    // filled in by `mostrar()`, which needs these widgets and therefore runs last.
    setObjectName(QStringLiteral("listagemItensBalancoEstoque"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(4);
    auto* cab = new QWidget;
    auto* h = new QGridLayout(cab);
    h->setContentsMargins(16, 0, 16, 0);
    auto* titulo = new QLabel(QStringLiteral("Grupos"));
    titulo->setStyleSheet(QStringLiteral("font-weight: 600;"));
    grupos_ = new QLabel;
    grupos_->setObjectName(QStringLiteral("grupos"));
    grupos_->setWordWrap(true);
    grupos_->setStyleSheet(QStringLiteral("color: #616161;"));
    h->addWidget(titulo, 0, 0);
    h->addWidget(grupos_, 1, 0);
    // While the count is not finalised its groups can be chosen again.
    alterarGrupos_ = new QPushButton(QStringLiteral("Alterar"));
    alterarGrupos_->setObjectName(QStringLiteral("alterarGrupos"));
    alterarGrupos_->setProperty("variant", "text");
    alterarGrupos_->setCursor(Qt::PointingHandCursor);
    connect(alterarGrupos_, &QPushButton::clicked, this, [this] { detach(alterarGrupos()); });
    h->addWidget(alterarGrupos_, 0, 1, 2, 1, Qt::AlignVCenter);
    h->setColumnStretch(0, 1);
    col->addWidget(cab);
    auto* produtos = new QLabel(QStringLiteral("Produtos"));
    produtos->setStyleSheet(QStringLiteral("font-weight: 600;"));
    produtos->setContentsMargins(16, 8, 16, 0);
    col->addWidget(produtos);

    // Page 0 is the empty message and page 1 the list; `mostrar()` and `linhas()` rely on this
    // order.
    corpo_ = new QStackedWidget;
    corpo_->addWidget(new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum produto adicionado.")));
    scroll_ = balanco_widgets::listaRolavel(itens_);
    corpo_->addWidget(scroll_);
    col->addWidget(corpo_, 1);

    rodape_ = new QWidget;
    auto* r = new QVBoxLayout(rodape_);
    r->setContentsMargins(16, 4, 16, 15);
    r->setSpacing(8);
    // Without a callback the button is not made, and `mostrar()` checks for that. The page passes
    // one only in the narrow layout.
    if (adicionar) {
        ButtonWidget::Options o;
        o.style = ButtonDefaultStyle::secondary;
        o.key = QStringLiteral("adicionarProduto");
        adicionar_ = new ButtonWidget(std::move(adicionar), QStringLiteral("+  Adicionar produto"), o);
        r->addWidget(adicionar_);
    }
    col->addWidget(rodape_);

    QPointer<QScrollArea> scroll(scroll_);
    // The scroll waits half a second because adding an item redraws the rows and the bar's maximum
    // grows only once they are laid out; it is read when the timer fires, not now. A list built
    // later replaces this hook, so the newest list is the one that scrolls.
    controller_->rolarParaFim = [scroll] {
        QTimer::singleShot(500, scroll, [scroll] {
            if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
    };
    // The first function sums up what the list depends on: status, group text, and id with
    // quantity for the live items. Changing item "a1" from 2 to 3 turns "a12" into "a13" and leads
    // to `mostrar()`. A value shown in the rows but absent here, such as the product's
    // description, does not cause a redraw.
    reacao_ = std::make_unique<Reaction<QStringList>>(
        [this] {
            QStringList s;
            s << QString::number(int(controller_->balanco()->status())) << controller_->gruposDisplay();
            for (const auto& i : controller_->itensAdicionados()) s << i->base.id.value_or(QString()) + QString::number(i->qtdEstoque());
            return s;
        },
        [this](const QStringList&) { mostrar(); });
    // First filling, done directly instead of waiting for a change.
    mostrar();
}

// The scroll hook holds the list weakly: a list gone leaves it doing nothing.
ListagemItensBalancoEstoqueWidget::~ListagemItensBalancoEstoqueWidget() = default;

// Rows on display; 0 while the empty message is up.
int ListagemItensBalancoEstoqueWidget::linhas() const { return corpo_->currentIndex() == 1 ? int(controller_->itensAdicionados.peek().size()) : 0; }

QCoro::Task<void> ListagemItensBalancoEstoqueWidget::alterarGrupos()
{
    // The checklist can stay open longer than this list exists, since a rebuild of the page
    // replaces the list. So the widget and the router are held weakly, and the controller by a
    // share of its own.
    QPointer<ListagemItensBalancoEstoqueWidget> self(this);
    Router* router = Router::of(this);
    if (!router) co_return;
    QPointer<Router> r(router);
    auto abrir = [r](const QString& rota, const QVariantMap& args) -> QCoro::Task<QVariant> {
        // With the router gone the answer is an empty QVariant, which `carregarGrupos` takes as no
        // choice: the groups stay unchanged.
        if (!r) co_return QVariant();
        QCoro::Task<QVariant> aberta = r->push(rota, args);
        co_return co_await std::move(aberta);
    };
    auto controller = controller_;
    // C++ does not allow `co_await` inside a catch block, so the error is carried out of it and
    // the dialog shown afterwards. The page's methods below do the same.
    std::exception_ptr erro;
    try {
        co_await controller->carregarGrupos(abrir);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

void ListagemItensBalancoEstoqueWidget::mostrar()
{
    grupos_->setText(controller_->gruposDisplay.peek());
    // Only a pending count can be changed: this one flag governs the groups button, the remove
    // buttons and the add button.
    const bool pendente = controller_->balanco.peek()->status.peek() == EnumStatusBalancoEstoque::pendente;
    alterarGrupos_->setVisible(pendente);
    // The rows are rebuilt from nothing each time, not compared with the old ones.
    balanco_widgets::limparLinhas(itens_);
    const auto itens = controller_->itensAdicionados.peek();
    for (size_t k = 0; k < itens.size(); ++k) {
        // The row refers to its item weakly and so does not keep it alive. The lock on click holds
        // the item while `removerProduto` takes it out of the list, which may drop the last other
        // reference.
        std::weak_ptr<BalancoEstoqueItemStore> fraco = itens[k];
        auto controller = controller_;
        balanco_widgets::adicionarLinha(itens_, linhaItem(*itens[k], pendente, [controller, fraco] {
                                            if (auto i = fraco.lock()) controller->removerProduto(*i);
                                        }));
    }
    corpo_->setCurrentIndex(itens.empty() ? 0 : 1);
    if (adicionar_) adicionar_->setVisible(pendente && exibirBotaoAdicionar_);
    // The button is swapped for a new one, and the returned pointer must be kept for the next
    // swap. With no live items it gets no action.
    continuar_ = balanco_widgets::trocarBotao(continuar_, rodape_, QStringLiteral("Continuar"), QStringLiteral("continuar"),
                                              itens.empty() ? nullptr : continuarAcao_, int(ButtonDefaultStyle::primary));
}

// ---- page ----

BalancoEstoqueCadastroPage::BalancoEstoqueCadastroPage(std::shared_ptr<BalancoEstoqueCadastroController> controller,
                                                       std::shared_ptr<BalancoEstoqueStore> balanco, Painel painel, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), balancoInicial_(std::move(balanco)), painel_(std::move(painel))
{
    // Sets up the bar and a stack with the loading view as page 0 and the content as page 1. The
    // content stays empty until `montar` runs.
    setObjectName(QStringLiteral("balancoEstoqueCadastroPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    excluir_ = AppBarWidget::action(int(AppIcons::Kind::remove), QStringLiteral("Excluir balanço de estoque"), QStringLiteral("excluir"));
    // Only a stored count that is still pending can be deleted.
    excluir_->setVisible(balancoInicial_ && balancoInicial_->status.peek() != EnumStatusBalancoEstoque::finalizado);
    connect(excluir_, &QToolButton::clicked, this, [this] { detach(excluir()); });
    auto* barra = new AppBarWidget(QStringLiteral("Balanço de estoque"), {{excluir_}, nullptr, nullptr, true});
    col->addWidget(barra);
    corpo_ = new QStackedWidget;
    corpo_->addWidget(new LoadWidget(true, QString(), true));
    conteudo_ = new QWidget;
    new QHBoxLayout(conteudo_);
    conteudo_->layout()->setContentsMargins(0, 0, 0, 0);
    conteudo_->layout()->setSpacing(0);
    corpo_->addWidget(conteudo_);
    col->addWidget(corpo_, 1);
    // Reads both `balanco` and its status, so giving the controller another count, as `load` does,
    // is noticed as well as a status set by a save. It matters because the panel and the delete
    // button exist for a pending count only.
    status_ = std::make_unique<Reaction<int>>([this] { return int(controller_->balanco()->status()); },
                                             [this](const int&) { montar(); });
}

BalancoEstoqueCadastroPage::~BalancoEstoqueCadastroPage() = default;

QVariant BalancoEstoqueCadastroPage::resultado() const
{
    // Returns the count as last saved, not as edited: without a save in this opening the result is
    // an invalid QVariant.
    return controller_->balancoSalvo ? QVariant::fromValue(controller_->balancoSalvo->toDto()) : QVariant();
}

void BalancoEstoqueCadastroPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page is shown again when it was covered, but loading a second time would replace the edits
    // by a fresh copy. The flag is set before the timer runs, so two quick shows start one load.
    if (aberta_) return;
    aberta_ = true;
    QPointer<BalancoEstoqueCadastroPage> self(this);
    // Put off to the event loop so that loading starts after the show event has been handled.
    QTimer::singleShot(0, this, [self] {
        if (self) detach(self->carregar());
    });
}

void BalancoEstoqueCadastroPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses the limit: while `grande_` is true and the window stays
    // wider than it, nothing happens. Exactly at the limit the layout is the narrow one. Before
    // the first `montar` there is nothing to rebuild.
    if (montado_ && (width() > kLarguraDuasMetades) != grande_) montar();
}

QCoro::Task<void> BalancoEstoqueCadastroPage::carregar()
{
    QPointer<BalancoEstoqueCadastroPage> self(this);
    // `load` writes to the controller after its wait, so this share keeps it alive if the page is
    // closed meanwhile.
    auto controller = controller_;
    std::exception_ptr erro;
    try {
        QCoro::Task<void> lendo = controller->load(balancoInicial_);
        co_await std::move(lendo);
    } catch (...) {
        erro = std::current_exception();
    }
    // The page may have been destroyed during the wait; no member may be used before this check.
    if (!self) co_return;
    montar();
    // The content appears after a failed load too, and the error dialog opens over it.
    corpo_->setCurrentIndex(1);
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    // A finalised count is never shown here: its differences take the editor's place.
    if (controller_->balanco.peek()->status.peek() == EnumStatusBalancoEstoque::finalizado)
        if (Router* r = Router::of(this)) r->pushReplacement(QStringLiteral("./balanco_estoque_quebra_estoque"));
}

// Discards the content and builds it for the present width and status. It may run many times, also
// from the status reaction, so it must not count on widgets from an earlier run; what the user was
// typing in an embedded panel is lost.
void BalancoEstoqueCadastroPage::montar()
{
    montado_ = true;
    grande_ = width() > kLarguraDuasMetades;
    QLayout* l = conteudo_->layout();
    while (QLayoutItem* item = l->takeAt(0)) {
        // Later: the row may hold the button whose click led here.
        if (QWidget* w = item->widget()) {
            // Hidden at once, because until the deferred delete it is still a child of `conteudo_`
            // and would show beneath the new content.
            w->hide();
            w->deleteLater();
        }
        // `takeAt` hands the layout item to the caller, and deleting it does not delete the widget
        // it held.
        delete item;
    }
    const bool pendente = controller_->balanco.peek()->status.peek() == EnumStatusBalancoEstoque::pendente;
    excluir_->setVisible(balancoInicial_ && pendente);
    std::function<void()> adicionar;
    // The add button is for the narrow layout; in the wide one the panel already stands beside the
    // list.
    if (!grande_ && painel_) adicionar = [this] { detach(abrirPainel()); };
    listagem_ = new ListagemItensBalancoEstoqueWidget(controller_, !grande_, adicionar, [this] { detach(continuar()); });
    l->addWidget(listagem_);
    if (grande_) {
        listagem_->setObjectName(QStringLiteral("metadeItens"));
        auto* divisor = new QFrame;
        divisor->setFrameShape(QFrame::VLine);
        divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        l->addWidget(divisor);
        // A count no longer pending, or a page without a panel builder, gets a blank widget, so
        // the list keeps to its half.
        QWidget* direita = pendente && painel_ ? painel_(controller_, false, this) : new QWidget;
        direita->setObjectName(QStringLiteral("metadePainel"));
        l->addWidget(direita);
        // Positions are 0 for the list, 1 for the divider and 2 for the panel. Equal stretch on 0
        // and 2 gives two halves, and the divider keeps its own width. The cast holds because the
        // constructor gives `conteudo_` a QHBoxLayout.
        static_cast<QHBoxLayout*>(l)->setStretch(0, 1);
        static_cast<QHBoxLayout*>(l)->setStretch(2, 1);
    }
}

QCoro::Task<void> BalancoEstoqueCadastroPage::abrirPainel()
{
    if (!painel_) co_return;
    // The flag is true for the panel opened on its own and false for the one `montar` embeds.
    painel_(controller_, true, this);
}

QCoro::Task<void> BalancoEstoqueCadastroPage::continuar()
{
    QPointer<BalancoEstoqueCadastroPage> self(this);
    std::exception_ptr erro;
    try {
        // Checked here as well as in the list's button, so the rule holds whichever way this is
        // called.
        if (controller_->itensAdicionados.peek().empty())
            throw AppException(QStringLiteral("Adicione produtos no balanço de estoque para continuar."));
        Router* router = Router::of(this);
        if (!router) co_return;
        // If products with stock were left out, the page listing them comes first; otherwise the
        // differences page opens directly. Asked at each call, since the answer changes with the
        // items and groups.
        const QString rota = controller_->existeProdutosSemContagem() ? QStringLiteral("./balanco_estoque_sem_contagem_estoque")
                                                                      : QStringLiteral("./balanco_estoque_quebra_estoque");
        QCoro::Task<QVariant> aberta = router->push(rota);
        const QVariant resultado = co_await std::move(aberta);
        if (!self) co_return;
        // A valid result means the later page finished its work, and it is passed on as this
        // page's own. An invalid one means the user came back, so the editor stays open with its
        // edits.
        if (resultado.isValid()) {
            saindo_ = true;
            router->pop(resultado);
        }
        co_return;
    } catch (...) {
        erro = std::current_exception();
    }
    if (self) co_await ErrorDialog::show(this, erro);
}

QCoro::Task<void> BalancoEstoqueCadastroPage::excluir()
{
    QPointer<BalancoEstoqueCadastroPage> self(this);
    std::exception_ptr erro;
    try {
        const bool sim = co_await ConfirmDialog::confirm(this, QString(), QStringLiteral("Excluir o balanço de estoque?"), QStringLiteral("EXCLUIR"));
        // Covers both a refusal and a page closed while the question was open.
        if (!self || !sim) co_return;
        // Held locally so that the deletion can finish even if the page goes away; the record is
        // then simply not handed to anyone.
        auto controller = controller_;
        QCoro::Task<BalancoEstoqueDto> apagando = controller->excluir();
        const BalancoEstoqueDto apagado = co_await std::move(apagando);
        if (!self) co_return;
        // Unsaved edits to a deleted count need no question, so the page leaves directly, with the
        // deleted record in place of `resultado()`.
        saindo_ = true;
        if (Router* r = Router::of(this)) r->pop(QVariant::fromValue(apagado));
        co_return;
    } catch (...) {
        erro = std::current_exception();
    }
    if (self) co_await ErrorDialog::show(this, erro);
}

bool BalancoEstoqueCadastroPage::podeSair()
{
    // The answer is needed at once but the question takes time: the first attempt is refused and
    // `sair` started. When the user has decided, `sair` sets `saindo_` and pops, and this second
    // attempt passes.
    if (saindo_) return true;
    detach(sair());
    return false;
}

QCoro::Task<void> BalancoEstoqueCadastroPage::sair()
{
    QPointer<BalancoEstoqueCadastroPage> self(this);
    auto controller = controller_;
    // Without unsaved changes the page leaves with no question.
    if (controller->alteracoesPendentes) {
        FormConfirmationWidget sheet;
        // Shared with the save callback, which reports success through it, as the sheet's own
        // result does not tell a save from a cancel.
        auto salvo = std::make_shared<bool>(false);
        QPointer<QWidget> contexto(this);
        sheet.onSave = [controller, salvo, contexto]() -> QCoro::Task<void> {
            try {
                std::function<QCoro::Task<BalancoEstoqueDto>(LoadingDialogController&)> op =
                    [controller](LoadingDialogController&) -> QCoro::Task<BalancoEstoqueDto> {
                    // Saves as pending; leaving the editor does not finalise the count.
                    QCoro::Task<BalancoEstoqueDto> salvando = controller->salvarOuFinalizar(false);
                    co_return co_await std::move(salvando);
                };
                QCoro::Task<BalancoEstoqueDto> rodando =
                    LoadingDialog::inProgress<BalancoEstoqueDto>(contexto, QStringLiteral("Salvando balanço de estoque..."), op);
                co_await std::move(rodando);
                *salvo = true;
            } catch (const std::exception& e) {
                // The sheet stays open; the failure goes to the log only.
                Logger::saveLogFile(e);
                throw;
            }
        };
        const bool descartar = co_await sheet.show(this);
        // Leaves on a discard or a successful save and stays if neither happened. Example: item A
        // was saved earlier, B added since; a discard closes with the count holding A only,
        // because `resultado()` reads `balancoSalvo`.
        if (!self || (!descartar && !*salvo)) co_return;
    }
    saindo_ = true;
    if (Router* r = Router::of(this)) r->pop(resultado());
}
