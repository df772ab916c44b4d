/*
 * Runs the sales screen: a products pane and a sale summary pane, side by side in a wide window
 * and behind two tabs in a tall one. The page and both panes share one controller. Clicks and keys
 * become coroutines on it, and its observable values come back through Reaction objects that
 * redraw the parts concerned. The page also registers itself as the controller's user interface,
 * so the controller can ask questions through its dialogs. Keys typed outside the search field
 * feed the search text, which is why focus is brought back to the page after dialogs and menus.
 */
#include "modules/pdv/pages/pdv_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/mesas_comandas/components/status_mesa_comanda_badge.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/abertura_caixa_dialog.h"
#include "modules/pdv/components/pdv_dialogs.h"
#include "modules/pdv/components/pdv_produtos_widgets.h"
#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/informar_quantidade_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/string_extension.h"
#include "pesolino/src/balanca_config.h"
#include "pesolino/src/leitura_balanca.h"

namespace {

// Gives a change key, not an identity. The sale's address seeds it, so swapping in another sale
// with the same lines still changes the key. Multiplying by 31 before adding makes the order
// count: line hashes 1 then 2 contribute 1*31+2 = 33, while 2 then 1 contribute 2*31+1 = 63.
// Overflow just wraps, as size_t is unsigned.
QString hashItens(const VendaStorePtr& v)
{
    // Reading every line's text makes the reaction follow each item's quantity, price, note and
    // cancelled mark, and the list itself.
    size_t h = std::hash<const void*>()(v.get());
    for (const auto& i : v->listaItens()) h = h * 31 + std::hash<std::string>()(i->texto());
    // Payments enter by address, so adding, removing or replacing one changes the key.
    for (const auto& r : v->listaRecebimentos()) h = h * 31 + std::hash<const void*>()(r.get());
    return QString::number(h);
}

// A line's menu entry: the controller's action on the item, with nothing to answer.
QCoro::Task<QVariant> menuItem(std::shared_ptr<PdvController> c, QCoro::Task<void> (PdvController::*acao)(VendaItemPtr),
                               VendaItemPtr item)
{
    // The controller and the item are parameters taken by value, so this coroutine's frame keeps
    // both alive until the action has ended, even if the menu that started it is gone by then.
    auto t = ((*c).*acao)(item);
    co_await t;
    co_return QVariant();
}

QCoro::Task<void> cadastrarProduto(PdvPageAmbiente amb, std::shared_ptr<PdvController> c)
{
    // Without a way to open other screens the action ends in an exception; the page starts this
    // through comErro, which turns it into an error dialog.
    if (!amb.abrir) throw AppException(QStringLiteral("Cadastro de produtos ainda não disponível."));
    auto abrir = amb.abrir(QStringLiteral("/produto/adicionar"));
    co_await abrir;
    // Filtering again has to wait for the form's task to complete; started earlier, it could miss
    // the product just registered there.
    auto filtro = c->filtrarProdutos(true);
    co_await filtro;
}

}  // namespace

namespace {
// Keeps a tab's badge just after the tab's text, wherever the (expanding) tab is laid out.
class BadgeAoLadoDoTexto : public QObject {
public:
    // Being a child of the tab bar, the filter is destroyed together with it, so the raw pointer
    // to the bar does not outlive its target.
    BadgeAoLadoDoTexto(QTabBar* abas, int indice, QLabel* badge) : QObject(abas), abas_(abas), indice_(indice), badge_(badge)
    {
        abas->installEventFilter(this);
    }
    void posicionar()
    {
        const QRect r = abas_->tabRect(indice_);
        const int texto = abas_->fontMetrics().horizontalAdvance(abas_->tabText(indice_));
        // Half the text's width from the tab's centre reaches the end of the centred text, and 6
        // pixels more leave a gap. With the centre at x = 150 and a text 60 wide, the badge starts
        // at 150 + 30 + 6 = 186. Vertically its middle is put on the tab's middle.
        badge_->move(r.center().x() + texto / 2 + 6, r.center().y() - badge_->height() / 2);
        badge_->raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // These are the events after which the tab's rectangle may have moved. Returning false
        // afterwards lets the tab bar handle them itself; returning true would swallow its
        // resizing and layout.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest) posicionar();
        return false;
    }

private:
    QTabBar* abas_;
    int indice_;
    QLabel* badge_;
};
}  // namespace

// ---- products pane ----

PdvProdutosPage::PdvProdutosPage(std::shared_ptr<PdvController> controller, bool portrait, QWidget* appBar, QWidget* parent)
    : QWidget(parent), c_(std::move(controller)), portrait_(portrait)
{
    setObjectName(QStringLiteral("PdvProdutosPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (appBar) col->addWidget(appBar);
    busca_ = new BuscaProdutosPdv(c_);
    col->addWidget(busca_);
    col->addWidget(new ListaGruposWidget(c_, [] {}));

    // The order of insertion matters, because atualizarArea picks by number: 0 is the progress
    // circle, 1 the empty notice and 2 the product lists.
    area_ = new QStackedWidget;
    auto* progresso = new QWidget;
    auto* pl = new QVBoxLayout(progresso);
    pl->addWidget(new CircularProgress, 0, Qt::AlignCenter);
    area_->addWidget(progresso);

    ButtonWidget::Options opcoesCadastrar;
    opcoesCadastrar.key = QStringLiteral("Btn cadastrar produto");
    auto* cadastrar = new ButtonWidget([this] {
        // Tested at the click rather than at construction, since the page assigns this callback
        // only after the pane has been built.
        if (onCadastrarProduto) onCadastrarProduto();
    }, QStringLiteral("CADASTRAR PRODUTO"), opcoesCadastrar);
    // Buttons here take no focus, so a click does not pull the keyboard away from the page, which
    // turns typed characters into search text.
    cadastrar->setFocusPolicy(Qt::NoFocus);
    cadastrar->setMinimumWidth(280);
    auto* vazio = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum produto cadastrado."), {cadastrar});
    vazio->setObjectName(QStringLiteral("Nenhum produto cadastrado"));
    area_->addWidget(vazio);

    conteudo_ = new QWidget;
    auto* cc = new QVBoxLayout(conteudo_);
    cc->setContentsMargins(4, 0, 4, 0);
    cc->setSpacing(0);
    auto cabecalho = [](const QString& texto) {
        auto* b = new QPushButton(texto);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 700; font-size: 15px; border: none; padding: 8px; "
                                        "background: transparent; color: #1d1d1f; }"));
        return b;
    };
    auto* cabMulti = cabecalho(QStringLiteral("Multissabores ▾"));
    cabMulti->setObjectName(QStringLiteral("Multissabores"));
    cabecalhoMultissabores_ = cabMulti;
    QObject::connect(cabMulti, &QPushButton::clicked, this, [this, cabMulti] {
        // The controller returns the resulting visibility, and the arrow follows that answer. The
        // list itself is shown or hidden by atualizarArea, which the first reaction runs because
        // it watches the same value.
        const bool v = c_->setVisibleMultissabores();
        cabMulti->setText(v ? QStringLiteral("Multissabores ▾") : QStringLiteral("Multissabores ▸"));
    });
    cc->addWidget(cabMulti);
    multissabores_ = new ProdutosView(c_, true);
    cc->addWidget(multissabores_);
    cabecalhoProdutos_ = cabecalho(QStringLiteral("Produtos"));
    cc->addWidget(cabecalhoProdutos_);
    normais_ = new ProdutosView(c_, false);
    cc->addWidget(normais_, 1);
    area_->addWidget(conteudo_);
    col->addWidget(area_, 1);

    // Both lists share one handler body, but each connection captures its own view: a row number
    // means something only in the model of the list that was clicked.
    for (ProdutosView* v : {multissabores_, normais_})
        QObject::connect(v, &QListView::clicked, this, [this, v](const QModelIndex& i) {
            if (onProduto && i.isValid()) onProduto(v->modelo()->produto(i.row()));
        });

    // Only the tall layout gives this pane a footer. There the summary, which has its own footer,
    // sits behind the other tab; in the wide layout both panes are visible and a second footer
    // would repeat the first.
    if (portrait_) {
        rodape_ = new QWidget;
        auto* rl = new QVBoxLayout(rodape_);
        rl->setContentsMargins(0, 0, 0, 0);
        ultimaVenda_ = new QWidget;
        auto* ul = new QVBoxLayout(ultimaVenda_);
        ul->setContentsMargins(8, 0, 8, 0);
        rl->addWidget(ultimaVenda_);
        rodapeBarra_ = new PdvBottomWidget(c_, true);
        rl->addWidget(rodapeBarra_);
        col->addWidget(rodape_);
        col->setStretchFactor(area_, 1);
    }

    // The values read in the first function are the ones watched; joining them in one string lets
    // a single reaction cover them all. A value that atualizarArea comes to depend on has to be
    // added here too, or its change alone will not bring about a redraw.
    reactions_.push_back(std::make_unique<Reaction<QString>>(
        [this] {
            return QStringLiteral("%1|%2|%3|%4|%5")
                .arg(c_->filtrando())
                .arg(c_->versaoFiltro())
                .arg(c_->exibirProdutosEmGrid())
                .arg(c_->visibleMultissabores())
                .arg(c_->versaoCatalogo());
        },
        [this](const QString&) { atualizarArea(); }));
    // A change in the sale only refreshes the quantities shown on the products. The lists are not
    // reloaded, as the products themselves are still the same.
    reactions_.push_back(std::make_unique<Reaction<QString>>([this] { return hashItens(c_->venda()); },
                                                             [this](const QString&) {
                                                                 normais_->atualizarQuantidades();
                                                                 multissabores_->atualizarQuantidades();
                                                             }));
    // Needed only in the tall layout: these three values drive the footer and the last-sale box,
    // which are not created otherwise.
    if (portrait_)
        reactions_.push_back(std::make_unique<Reaction<QString>>(
            [this] {
                return QStringLiteral("%1|%2|%3").arg(c_->botaoConcluirVisible()).arg(c_->temCaixaAberto()).arg(c_->ultimaVendaVisible());
            },
            [this](const QString&) { atualizarArea(); }));
    // Has to come last, because atualizarArea touches the stack, both lists, the headings and, in
    // the tall layout, the footer widgets.
    atualizarArea();
}

void PdvProdutosPage::atualizarArea()
{
    // Progress shows only while there is nothing to list. Filtering with 12 products already
    // present keeps the lists on screen (page 2), so typing does not make them flicker; filtering
    // with none gives page 0, and none once it has finished gives page 1.
    if (c_->filtrando.peek() && c_->produtos().empty()) area_->setCurrentIndex(0);
    else if (c_->produtos().empty()) area_->setCurrentIndex(1);
    else area_->setCurrentIndex(2);
    // Both headings depend on there being multi-flavour products: with a single list left, a title
    // to tell it from the other is not needed. Folding that group hides its list but leaves its
    // heading, so it can be unfolded again.
    const bool temMulti = !c_->produtosMultissabores()->empty();
    cabecalhoMultissabores_->setVisible(temMulti);
    cabecalhoProdutos_->setVisible(temMulti);
    multissabores_->setVisible(temMulti && c_->visibleMultissabores.peek());
    // This method also runs when just the footer or the folding changed. Comparing this key with
    // the one of the last load keeps those runs from reloading the lists; only a new filter
    // result, catalogue, grid mode or stock display does so.
    const QString listas = QStringLiteral("%1|%2|%3|%4")
                               .arg(c_->versaoFiltro.peek())
                               .arg(c_->versaoCatalogo.peek())
                               .arg(c_->exibirProdutosEmGrid.peek())
                               .arg(c_->exibirEstoque);
    if (listas != listasCarregadas_) {
        listasCarregadas_ = listas;
        multissabores_->recarregar();
        normais_->recarregar();
    }
    if (portrait_) {
        // The bar also stays while no cash register is open, even when there is nothing to
        // conclude.
        rodapeBarra_->setVisible(c_->botaoConcluirVisible() || !c_->temCaixaAberto.peek());
        QLayout* ul = ultimaVenda_->layout();
        // Taking an item out of a layout deletes neither the item nor its widget, so both are
        // released here. The widget goes through deleteLater because this may be running in answer
        // to an event of that same widget.
        while (QLayoutItem* it = ul->takeAt(0)) {
            if (it->widget()) it->widget()->deleteLater();
            delete it;
        }
        const bool mostrar = c_->ultimaVendaVisible() && c_->temCaixaAberto.peek();
        if (mostrar) ul->addWidget(new UltimaVendaWidget(c_, true));
        ultimaVenda_->setVisible(mostrar);
    }
}

// ---- summary pane ----

PdvResumoPage::PdvResumoPage(std::shared_ptr<PdvController> controller, QWidget* parent) : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("PdvResumoPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 0);
    col->setSpacing(6);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("cardResumo"));
    card->setStyleSheet(QStringLiteral("#cardResumo { background: white; border-radius: 12px; }"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(0, 6, 0, 6);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("listaItens"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_ = new QWidget;
    lista_->setStyleSheet(QStringLiteral("background: white;"));
    listaLayout_ = new QVBoxLayout(lista_);
    listaLayout_->setContentsMargins(0, 0, 0, 0);
    listaLayout_->setSpacing(0);
    scroll_->setWidget(lista_);
    cl->addWidget(scroll_, 1);
    vazio_ = new QLabel(QStringLiteral("Nenhum item adicionado"));
    vazio_->setObjectName(QStringLiteral("Nenhum item adicionado"));
    vazio_->setAlignment(Qt::AlignCenter);
    vazio_->setStyleSheet(QStringLiteral("color: #8a8a8e; font-size: 15px;"));
    cl->addWidget(vazio_, 1);
    valores_ = new QWidget;
    auto* vl = new QVBoxLayout(valores_);
    vl->setContentsMargins(0, 0, 0, 0);
    auto* divisor = new QFrame;
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #e5e5ea;"));
    vl->addWidget(divisor);
    // The totals get a function that asks for the sale, not the sale itself, so they follow the
    // controller when it replaces the sale with another one.
    vl->addWidget(new PdvValoresWidget([c = c_] { return c->venda(); }));
    cl->addWidget(valores_);
    ultimaVendaHost_ = new QWidget;
    auto* ul = new QVBoxLayout(ultimaVendaHost_);
    ul->setContentsMargins(8, 0, 8, 0);
    cl->addWidget(ultimaVendaHost_);
    col->addWidget(card, 1);
    rodape_ = new PdvBottomWidget(c_, false);
    col->addWidget(rodape_);

    // Two reactions of different cost: a change in the sale's lines goes through montarLista,
    // while the flags watched by the next one only need atualizarPartes and leave the lines alone.
    reactions_.push_back(std::make_unique<Reaction<QString>>([this] { return hashItens(c_->venda()); },
                                                             [this](const QString&) { montarLista(); }));
    reactions_.push_back(std::make_unique<Reaction<QString>>(
        [this] {
            return QStringLiteral("%1|%2|%3").arg(c_->botaoConcluirVisible()).arg(c_->temCaixaAberto()).arg(c_->ultimaVendaVisible());
        },
        [this](const QString&) { atualizarPartes(); }));
    montarLista();
}

// Reads the layout from top to bottom, so the result has the order on screen. The stretch at the
// end holds no widget and is passed over by the casts.
QList<ResumoItemWidget*> PdvResumoPage::linhas() const
{
    QList<ResumoItemWidget*> out;
    for (int i = 0; i < listaLayout_->count(); ++i)
        if (auto* w = qobject_cast<QWidget*>(listaLayout_->itemAt(i)->widget()))
            if (auto* r = dynamic_cast<ResumoItemWidget*>(w)) out << r;
    return out;
}

// Works in three steps: builds the new list of lines, taking over the old widgets that still fit;
// discards the old widgets nobody took; then fills the layout again in the sale's order.
void PdvResumoPage::montarLista()
{
    // A line is drawn again only when its item changed; a scan adds one line, not all of them.
    const VendaStorePtr v = c_->venda.peek();
    std::vector<LinhaDesenhada> novas;
    QSet<QString> composicoes;
    for (const VendaItemPtr& item : v->listaItens()) {
        if (item->composicao) {
            // The flavours of a composition come as separate items but share one line, placed
            // where the first of them stands. A drink followed by two flavours of the same pizza
            // gives two lines, not three.
            const QString id = item->composicao->base.id.value_or(QString());
            if (composicoes.contains(id)) continue;
            composicoes.insert(id);
        }
        // A composition's line shows its flavours: their texts count too.
        std::string texto = item->texto();
        if (item->composicao)
            for (const VendaItemPtr& sabor : item->composicao->itensVivos()) texto += sabor->texto();
        // Kept next to the text and compared with it, because the widget receives the saved mark
        // at construction: a line that becomes saved needs a new widget even if its text is the
        // same.
        const bool salvo = item->base.peek().dataHoraCriado.has_value();
        LinhaDesenhada linha{item, std::move(texto), salvo, nullptr};
        for (LinhaDesenhada& antiga : desenhadas_)
            if (antiga.widget && antiga.item == item && antiga.texto == linha.texto && antiga.salvo == salvo) {
                linha.widget = antiga.widget;
                // Clearing the pointer marks the widget as taken. Whatever still has a pointer
                // after this loop is discarded below, so without this line a reused widget would
                // be deleted while on show.
                antiga.widget = nullptr;
                break;
            }
        if (!linha.widget) {
            // Starts with the saved state and, for attendances, the operator; both are fixed at
            // this point for as long as the widget is reused.
            linha.widget = new ResumoItemWidget(item, {.riscado = false, .salvo = salvo, .exibirOperador = c_->isAtendimento()});
            linha.widget->setStyleSheet(QStringLiteral("#ResumoItemWidget { border-bottom: 1px solid #f0f0f3; }"));
            linha.widget->onTap = [this, item](const QPoint& p) {
                if (onItem) onItem(item, p);
            };
        }
        novas.push_back(std::move(linha));
    }
    for (LinhaDesenhada& antiga : desenhadas_)
        if (antiga.widget) {
            // deleteLater acts only when control returns to the event loop. Hidden first, the old
            // line does not linger over the new list until then.
            antiga.widget->hide();
            antiga.widget->deleteLater();
        }
    while (QLayoutItem* it = listaLayout_->takeAt(0)) delete it;
    // Reused lines are added again along with new ones. The layout was emptied just before, so a
    // line inserted or removed in the middle leaves the others in the right order.
    for (const LinhaDesenhada& l : novas) {
        listaLayout_->addWidget(l.widget);
        l.widget->show();
    }
    // Takes up the spare height, which keeps a short list at the top instead of spreading its
    // lines. The previous stretch went away when the layout was emptied.
    listaLayout_->addStretch(1);
    desenhadas_ = std::move(novas);
    atualizarPartes();
}

void PdvResumoPage::atualizarPartes()
{
    const VendaStorePtr v = c_->venda.peek();
    // A sale with payments but no items does not count as empty.
    const bool vazio = v->listaItens().empty() && v->listaRecebimentos().empty();
    // The shape is taken from the whole window, not from this pane. In a 1280 by 720 window the
    // pane gets about 45% of the width, 576, and would look taller than wide although the layout
    // is the wide one.
    const QWidget* janela = window();
    const bool janelaDeitada = janela && janela->width() > janela->height();
    const bool ultima = c_->ultimaVendaVisible();
    scroll_->setVisible(!vazio);
    // In a wide window the last sale's box takes the place of the empty notice; in a tall one both
    // may be shown.
    vazio_->setVisible(vazio && !(janelaDeitada && ultima));
    valores_->setVisible(c_->botaoConcluirVisible());
    QLayout* ul = ultimaVendaHost_->layout();
    while (QLayoutItem* it = ul->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    if (ultima) ul->addWidget(new UltimaVendaWidget(c_, false));
    ultimaVendaHost_->setVisible(ultima);
    rodape_->setVisible(c_->botaoConcluirVisible() || !c_->temCaixaAberto.peek());
}

// ---- the page ----

namespace {

// The open attendance's status for the title's badge; none for other sales and closing sales.
std::optional<EnumStatusMesaComanda> statusAtendimentoPdv(const PdvController& c)
{
    // The order of the tests is the priority: an attendance being closed shows that state even
    // when the controller also carries a table status, and the walk-in mark appears only if
    // neither applies.
    const auto& v = c.venda();
    if (!v || !v->isAtendimento() || v->finalizacaoAtendimentos) return std::nullopt;
    const auto& a = v->atendimento();
    if (a && a->emFechamento()) return EnumStatusMesaComanda::emFechamento;
    if (c.statusMesaComanda) return static_cast<EnumStatusMesaComanda>(*c.statusMesaComanda);
    if (a && a->avulso()) return EnumStatusMesaComanda::atendimentoAvulso;
    return std::nullopt;
}

}  // namespace

PdvPage::PdvPage(std::shared_ptr<PdvController> controller, PdvPageArgs args, PdvPageAmbiente ambiente, QWidget* parent)
    : QWidget(parent), c_(std::move(controller)), args_(std::move(args)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("PdvPage"));
    setFocusPolicy(Qt::StrongFocus);
    // The layout follows the window's shape, so the one shown must not hold the window at its
    // own minimum: a landscape layout would keep a narrowing window from ever turning portrait.
    setMinimumSize(1, 1);
    // From here on the controller can ask its questions through this page; the destructor takes
    // the registration back.
    c_->setUi(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget;
    carregando_ = new QWidget;
    auto* cl = new QVBoxLayout(carregando_);
    cl->addWidget(new CircularProgress, 0, Qt::AlignCenter);
    stack_->addWidget(carregando_);
    corpo_ = new QWidget;
    auto* bl = new QVBoxLayout(corpo_);
    bl->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(corpo_);
    col->addWidget(stack_);
    // The overlay is a direct child outside any layout, so that it can cover the page; resizeEvent
    // therefore has to give it its size.
    overlay_ = new LoadWidget(false, QString(), true, this);

    // The key joins the title, whether it may be edited and the status, since atualizarTitulo sets
    // all three. The title alone would miss an attendance that changes status under the same name.
    reactions_.push_back(std::make_unique<Reaction<QString>>(
        [this] {
            const auto status = statusAtendimentoPdv(*c_);
            return c_->venda()->tituloVendaDisplay() + (c_->podeEditarIdentificador() ? QStringLiteral("|1") : QStringLiteral("|0")) +
                   QString::number(status ? static_cast<int>(*status) : 0);
        },
        [this](const QString&) { atualizarTitulo(); }));
    reactions_.push_back(std::make_unique<Reaction<QString>>(
        [this] { return QStringLiteral("%1|%2").arg(c_->isLoading()).arg(c_->ultimaVendaStore.loader()); },
        [this](const QString&) {
            stack_->setCurrentWidget(c_->isLoading.peek() ? carregando_ : corpo_);
            static_cast<LoadWidget*>(overlay_)->setShown(c_->ultimaVendaStore.loader.peek());
        }));
    stack_->setCurrentWidget(c_->isLoading.peek() ? carregando_ : corpo_);

    // Focus comes back to the page whenever the search field loses it to nothing in particular,
    // so typed characters and the scanner keep reaching the page.
    std::weak_ptr<bool> vivo = vivo_;
    QObject::connect(qApp, &QApplication::focusChanged, this, [this, vivo](QWidget* antes, QWidget*) {
        // Focus can still change while the page is being torn down. By then the flag is false, or
        // already released so that lock() gives null, and the members must not be used.
        auto v = vivo.lock();
        if (!v || !*v) return;
        // Reacts only when the field that lost focus is the search field of the current layout;
        // focus moving between other widgets is left alone.
        if (BuscaProdutosPdv* b = busca(); b && antes == b->campo())
            QTimer::singleShot(0, this, [this] { recuperarFoco(); });
    });
}

PdvPage::~PdvPage()
{
    *vivo_ = false;
    // The reactions go before the rest of the page because their functions use the page and its
    // widgets; a change arriving during destruction would otherwise reach half-destroyed objects.
    reactions_.clear();
    // Another page may have registered with the same controller in the meantime. Clearing without
    // this test would cut off that one.
    if (c_->ui() == this) c_->setUi(nullptr);
}

// Loads the sale, then starts the product filter and, where it applies, the opening of the cash
// register. A failed load is shown in a dialog, but the steps after it still run.
QCoro::Task<void> PdvPage::init()
{
    // The page can be destroyed during any wait. The guarded pointer turns null in that case and
    // is tested before the page is used again, while the local copy of the controller keeps that
    // one alive.
    QPointer<PdvPage> self(this);
    auto c = c_;
    std::exception_ptr falha;
    try {
        auto carga = c->load(args_.tipoVenda, args_.statusMesaComanda, args_.venda, args_.vendaCliente);
        co_await carga;
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is stored and its
        // dialog awaited after the block. The other coroutines here that show an error follow the
        // same pattern.
        falha = std::current_exception();
    }
    if (falha && self) {
        auto erro = ErrorDialog::show(self, falha);
        co_await erro;
    }
    if (!self) co_return;
    // Detached on purpose of order: the cash register question below does not wait for the
    // products to arrive.
    detach(comErro([c]() -> QCoro::Task<void> { return c->filtrarProdutos(); }));
    if (c->isNegociacao() && self->amb_.aberturaCaixa) {
        auto abertura = comErro([c]() -> QCoro::Task<void> { return c->abrirCaixaDialog(); });
        co_await abertura;
    }
}

// Runs an action, shows its failure and gives focus back to the page in either case. The action is
// taken by value, so what it captured, such as the controller's shared pointer, lives in this
// frame until the action ends. The caller never sees the exception.
QCoro::Task<void> PdvPage::comErro(std::function<QCoro::Task<void>()> acao)
{
    QPointer<PdvPage> self(this);
    std::exception_ptr falha;
    try {
        // Calling the action inside the try block also catches what it throws before returning a
        // task.
        auto t = acao();
        co_await t;
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) {
        auto erro = ErrorDialog::show(self, falha);
        co_await erro;
    }
    if (self) self->recuperarFoco();
}

// Null until the first layout has been chosen, so callers have to test the result.
BuscaProdutosPdv* PdvPage::busca() const { return produtosPage_ ? produtosPage_->busca() : nullptr; }

bool PdvPage::buscaComFoco() const
{
    BuscaProdutosPdv* b = busca();
    return b && b->campo()->hasFocus();
}

void PdvPage::recuperarFoco()
{
    // Focus is left where it is while the page is hidden, while a modal route is on top, whose
    // fields need the keyboard, and while the user is typing in the search field.
    if (!isVisible() || ModalRoute::top() || buscaComFoco()) return;
    setFocus(Qt::OtherFocusReason);
}

void PdvPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The layout is chosen on showing as well as on resizing; escolherLayout returns at once when
    // the shape is unchanged, so calling it from both costs nothing.
    escolherLayout();
    setFocus(Qt::OtherFocusReason);
}

void PdvPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
    escolherLayout();
}

void PdvPage::escolherLayout()
{
    if (width() <= 0 || height() <= 0) return;
    // A square window counts as tall: 800 by 800 gives false, 801 by 800 gives true. Only crossing
    // this line rebuilds the panes; other resizes stop at the next test.
    const bool deitada = width() > height();
    if (landscape_ == deitada) return;
    landscape_ = deitada;
    // Has to be read before the old panes are dropped, since busca() afterwards leads to the field
    // of the new products pane.
    const bool tinhaFoco = buscaComFoco();
    // These two reactions work on the tab bar and its badge, so they end before the layout that
    // owns them is retired.
    reacaoAbas_.reset();
    reacaoPagina_.reset();
    if (layoutAtual_) {
        layoutAtual_->hide();
        // Hidden now and deleted later, because the resize may come while one of these widgets is
        // still handling an event. The pointers are cleared at once so that nothing reaches the
        // retired panes.
        layoutAtual_->deleteLater();
        produtosPage_ = nullptr;
        resumoPage_ = nullptr;
        abas_ = nullptr;
        paginas_ = nullptr;
    }
    if (deitada) montarLandscape();
    else montarPortrait();
    corpo_->layout()->addWidget(layoutAtual_);
    // The callbacks belong to the panes, which are new after each switch, so they are set here for
    // both layouts. The captured controller copy lets an addition finish even if the page closes
    // meanwhile.
    produtosPage_->onProduto = [this](ProdutoPtr p) {
        auto c = c_;
        detach(comErro([c, p]() -> QCoro::Task<void> { return c->adicionarProduto(p); }));
    };
    produtosPage_->onCadastrarProduto = [this] {
        auto amb = amb_;
        auto c = c_;
        detach(comErro([amb, c]() -> QCoro::Task<void> { return cadastrarProduto(amb, c); }));
    };
    produtosPage_->busca()->onPerdeuFoco = {};
    resumoPage_->onItem = [this](VendaItemPtr item, QPoint p) { detach(abrirMenuItem(item, p)); };
    if (!tinhaFoco) setFocus(Qt::OtherFocusReason);
}

QWidget* PdvPage::novaAppBar(const QString& chaveMenu)
{
    auto* menu = new QToolButton;
    menu->setObjectName(chaveMenu);
    menu->setToolTip(QStringLiteral("Menu"));
    menu->setText(QStringLiteral("☰"));
    menu->setAutoRaise(true);
    menu->setCursor(Qt::PointingHandCursor);
    menu->setStyleSheet(QStringLiteral("QToolButton { font-size: 22px; padding: 4px 10px; border: none; }"));
    menu->setFocusPolicy(Qt::NoFocus);
    QObject::connect(menu, &QToolButton::clicked, this, [this] { detach(abrirMenuLateral()); });
    // A walk-in attendance is renamed from beside its title.
    auto* editar = new QToolButton;
    editar->setObjectName(QStringLiteral("BtnEditarIdentificador"));
    editar->setToolTip(QStringLiteral("Editar"));
    editar->setIcon(AppIcons::icon(AppIcons::Kind::edit, QColor(0x1d, 0x1d, 0x1f), 20));
    editar->setIconSize(QSize(20, 20));
    editar->setAutoRaise(true);
    editar->setCursor(Qt::PointingHandCursor);
    editar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(editar, &QToolButton::clicked, this, [this] {
        auto c = c_;
        // The title is read at the click, not when the bar is built, so the dialog starts from the
        // current name.
        const QString titulo = c->venda.peek()->tituloVendaDisplay();
        detach(comErro([c, titulo]() -> QCoro::Task<void> { return c->editarIdentificadorComanda(titulo); }));
    });
    AppBarWidget::Options o;
    o.actions = {menu};
    o.actionsTitle = editar;
    // The status given here is just a starting value: atualizarTitulo, called before the bar is
    // returned, sets the real one or hides the badge.
    o.titleBadge = new StatusMesaComandaBadge(EnumStatusMesaComanda::livre);
    o.automaticallyImplyLeading = false;
    auto* bar = new AppBarWidget(c_->venda.peek()->tituloVendaDisplay(), o);
    bar->setObjectName(QStringLiteral("appBarPdv"));
    // Both pointers must be set before atualizarTitulo runs, as it reaches the bar, its badge and
    // the edit button through them.
    appBar_ = bar;
    editarTitulo_ = editar;
    atualizarTitulo();
    return bar;
}

void PdvPage::atualizarTitulo()
{
    // The reaction can fire before a layout exists, hence the tests for a missing bar and button.
    if (auto* bar = qobject_cast<AppBarWidget*>(appBar_.data())) bar->setTitle(c_->venda.peek()->tituloVendaDisplay());
    if (editarTitulo_) editarTitulo_->setVisible(c_->podeEditarIdentificador());
    if (auto* badge = appBar_ ? appBar_->findChild<StatusMesaComandaBadge*>() : nullptr) {
        const auto status = statusAtendimentoPdv(*c_);
        if (status) badge->setStatus(*status);
        badge->setVisible(status.has_value());
    }
}

void PdvPage::montarLandscape()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("PdvPageLandscape"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    produtosPage_ = new PdvProdutosPage(c_, false, novaAppBar(QStringLiteral("BtnMenuPdvLandScape")));
    resumoPage_ = new PdvResumoPage(c_);
    // The stretch factors share the width 55 to 45: a window 1200 wide gives about 660 to the
    // products and 540 to the summary.
    row->addWidget(produtosPage_, 55);
    row->addWidget(resumoPage_, 45);
    c_->layoutPortrait = false;
    layoutAtual_ = w;
}

void PdvPage::montarPortrait()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("PdvPagePortrait"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(novaAppBar(QStringLiteral("BtnMenuPdvPortrait")));
    abas_ = new QTabBar;
    abas_->setObjectName(QStringLiteral("abasPdv"));
    abas_->setFocusPolicy(Qt::NoFocus);
    abas_->setExpanding(true);
    abas_->addTab(QStringLiteral("Produtos"));
    abas_->addTab(QStringLiteral("Resumo"));
    col->addWidget(abas_);
    paginas_ = new QStackedWidget;
    produtosPage_ = new PdvProdutosPage(c_, true, nullptr);
    resumoPage_ = new PdvResumoPage(c_);
    paginas_->addWidget(produtosPage_);
    paginas_->addWidget(resumoPage_);
    col->addWidget(paginas_, 1);
    // A sale that closes attendances opens on the summary; others open on the products.
    const int inicial = c_->venda.peek()->finalizacaoAtendimentos ? 1 : 0;
    c_->setPageViewItemActive(inicial);
    // The starting tab is set before currentChanged is connected, so opening the page does not
    // play the slide.
    abas_->setCurrentIndex(inicial);
    paginas_->setCurrentIndex(inicial);
    QPointer<QTabBar> abas = abas_;
    QStackedWidget* paginas = paginas_;
    // The stacked pages are the connection's context, so it disappears with this layout and cannot
    // act on retired pages.
    QObject::connect(abas_, &QTabBar::currentChanged, paginas_, [this, paginas](int i) {
        const int antes = paginas->currentIndex();
        paginas->setCurrentIndex(i);
        // The page comes in from its side, as a swipe would bring it.
        if (antes != i && paginas->isVisible()) {
            QWidget* nova = paginas->widget(i);
            auto* deslize = new QPropertyAnimation(nova, "pos", nova);
            deslize->setDuration(500);
            deslize->setEasingCurve(QEasingCurve::InOutCubic);
            // The side depends on the direction. With pages 400 wide, going from tab 0 to 1 starts
            // at x = 400 and coming back starts at x = -400; both end at 0.
            deslize->setStartValue(QPoint(i > antes ? paginas->width() : -paginas->width(), 0));
            deslize->setEndValue(QPoint(0, 0));
            deslize->start(QAbstractAnimation::DeleteWhenStopped);
        }
        // Tells the controller about a tab the user picked. The reaction on the same value skips a
        // tab that is already current, so the two directions do not keep calling each other.
        c_->setPageViewItemActive(i);
    });
    // The "Resumo" tab carries a badge with the count of live items.
    auto* badge = new QLabel;
    badge->setObjectName(QStringLiteral("badgeResumo"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumWidth(22);
    badge->setFixedHeight(20);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-size: 12px; font-weight: 700; "
                                        "border-radius: 10px; padding: 0 6px; }")
                             .arg(AppTheme::primary().name()));
    badge->setParent(abas_);
    auto* posicao = new BadgeAoLadoDoTexto(abas_, 1, badge);
    QPointer<QLabel> b = badge;
    auto mostrar = [b, posicao](int n) {
        if (!b) return;
        b->setText(QString::number(n));
        // The size has to be brought up to date before positioning, since a longer number widens
        // the badge and its height enters the calculation.
        b->adjustSize();
        b->setVisible(n > 0);
        posicao->posicionar();
    };
    reacaoAbas_ = std::make_unique<Reaction<int>>([this] { return c_->venda()->qtdItensNaoCancelados(); },
                                                  [mostrar](const int& n) { mostrar(n); });
    // Shows the count the sale already has; a count of zero hides the badge.
    mostrar(c_->venda.peek()->qtdItensNaoCancelados());
    reacaoPagina_ = std::make_unique<Reaction<int>>([this] { return c_->pageViewItemActive(); }, [abas](const int& i) {
        if (abas && i >= 0 && i < abas->count() && abas->currentIndex() != i) abas->setCurrentIndex(i);
    });
    c_->layoutPortrait = true;
    layoutAtual_ = w;
}

// ---- keyboard ----

void PdvPage::keyPressEvent(QKeyEvent* e)
{
    // A held key counts once: keeping Backspace pressed removes a single character, and a held F9
    // does not start the payment again. Accepting the event stops the repeats from travelling to
    // the parent.
    if (e->isAutoRepeat()) {
        e->accept();
        return;
    }
    const bool busca = buscaComFoco();
    const QString texto = c_->textoPesquisa.peek();
    const int key = e->key();
    auto c = c_;
    if (key == Qt::Key_Return && !busca) {
        detach(enterDaPagina());
        e->accept();
        return;
    }
    if (key == Qt::Key_Backspace && !busca) {
        // Removes the last character of the search kept in the controller, as in "coca" to "coc".
        // Blank text is left as it is.
        if (!isNullOrWhiteSpace(texto)) c->setTextoPesquisa(texto.left(texto.size() - 1));
        e->accept();
        return;
    }
    if (key == Qt::Key_F9) {
        // Payment starts only if the sale has an item that is not cancelled or a payment. The key
        // is consumed either way.
        if (!c->venda.peek()->itensNaoCanceladosMaisRecebimentos().empty())
            detach(comErro([c]() -> QCoro::Task<void> { return c->pagamento(); }));
        e->accept();
        return;
    }
    if (key == Qt::Key_S && (e->modifiers() & Qt::ControlModifier)) {
        // Saving is refused only for a sale that is not an attendance itself but closes
        // attendances.
        if (c->isAtendimento() || !c->venda.peek()->finalizacaoAtendimentos)
            detach(comErro([c]() -> QCoro::Task<void> { return c->salvarAtendimento(); }));
        e->accept();
        return;
    }
    const QString ch = e->text();
    // Ctrl and Alt combinations are excluded, so shortcuts do not leave characters in the search.
    const bool caractere = !ch.isEmpty() && ch.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!busca && caractere) {
        // An asterisk after a number is a quantity shortcut: "12" followed by "*" asks for
        // quantity with "12", while "coca" followed by "*" simply searches for "coca*".
        if (ch == QStringLiteral("*") && !isNullOrWhiteSpace(texto) && StringExtension::isOnlyNumber(texto))
            detach(comErro([c, texto]() -> QCoro::Task<void> { return c->informarQuantidadeComAtalho(texto); }));
        else
            c->setTextoPesquisa(texto + ch);
        e->accept();
        return;
    }
    // Escape (guarded back) and F11 (full screen) belong to the root view.
    QWidget::keyPressEvent(e);
}

QCoro::Task<void> PdvPage::enterDaPagina()
{
    auto c = c_;
    QPointer<PdvPage> self(this);
    auto t = comErro([c]() -> QCoro::Task<void> { return c->enterPressed(); });
    co_await t;
    // Runs after a failure too, because comErro does not pass the exception on. It goes through
    // the local controller pointer, as the page may have closed while waiting.
    c->setShowTextFieldBuscaProduto(false);
}

// ---- item menu and side menu ----

QCoro::Task<void> PdvPage::abrirMenuItem(VendaItemPtr item, QPoint global)
{
    // For a composition the cancelled mark is the composition's own, not that of the flavour whose
    // line was tapped. A cancelled line opens no menu.
    const bool cancelado = item->composicao ? item->composicao->cancelado() : item->cancelado.peek();
    if (cancelado) co_return;
    auto c = c_;
    QPointer<PdvPage> self(this);
    std::exception_ptr falha;
    try {
        // Called before any entry is built: if it throws, the user sees the error instead of a
        // menu.
        c->validarAlteracaoVenda();
        QList<DefaultPopupMenuItem> entradas;
        DefaultPopupMenuItem desconto;
        desconto.text = QStringLiteral("Desconto");
        desconto.key = QStringLiteral("menu Desconto");
        desconto.onTap = [c, item] { return menuItem(c, &PdvController::descontoItem, item); };
        entradas << desconto;
        // A composition gets no quantity entry; the other entries are offered for both kinds of
        // line.
        if (!item->composicao) {
            DefaultPopupMenuItem q;
            q.text = QStringLiteral("Quantidade");
            q.key = QStringLiteral("menu Quantidade");
            q.onTap = [c, item] { return menuItem(c, &PdvController::alterarQuantidadeItem, item); };
            entradas << q;
        }
        DefaultPopupMenuItem complementos;
        complementos.text = QStringLiteral("Complementos");
        complementos.key = QStringLiteral("menu Complementos");
        complementos.onTap = [c, item] { return menuItem(c, &PdvController::complementosItem, item); };
        entradas << complementos;
        DefaultPopupMenuItem o;
        o.text = QStringLiteral("Observação");
        o.key = QStringLiteral("menu Observação");
        o.onTap = [c, item] { return menuItem(c, &PdvController::observacaoItem, item); };
        entradas << o;
        DefaultPopupMenuItem d;
        d.text = QStringLiteral("Deletar item");
        d.key = QStringLiteral("menu Deletar item");
        auto* vermelho = new QLabel(QStringLiteral("Deletar item"));
        vermelho->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 15px;"));
        d.content = vermelho;
        d.onTap = [c, item] { return menuItem(c, &PdvController::deletarItem, item); };
        entradas << d;
        auto menu = showPopupMenu(this, entradas, global);
        co_await menu;
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) {
        auto erro = ErrorDialog::show(self, falha);
        co_await erro;
    }
    if (self) self->recuperarFoco();
}

QCoro::Task<void> PdvPage::abrirMenuLateral()
{
    QPointer<PdvPage> self(this);
    // With no side menu supplied, the button does nothing beyond giving focus back.
    if (amb_.menuLateral) {
        auto menu = amb_.menuLateral(this);
        co_await std::move(menu);
    }
    if (self) self->recuperarFoco();
}

bool PdvPage::podeSair()
{
    // Leaving may need questions that are answered later, while the caller wants its answer now.
    // It is told no, and sair() leaves by itself through the environment once that is settled.
    detach(sair());
    return false;
}

QCoro::Task<void> PdvPage::sair()
{
    // A second request while the first is still asking is ignored, so the questions are not
    // stacked. The flag is cleared on each path where the page still exists, or leaving would stay
    // blocked.
    if (saindo_) co_return;
    saindo_ = true;
    QPointer<PdvPage> self(this);
    auto c = c_;
    if (c->caixaUi()) {
        // Asks, authorises and goes to the screen the sale serves; its errors are shown by it.
        auto saindo = c->sairCaixaMenu();
        co_await std::move(saindo);
        if (self) self->saindo_ = false;
        co_return;
    }
    bool pode = false;
    std::exception_ptr falha;
    try {
        auto pergunta = c->sairCaixaOptionMenu(true);
        pode = co_await pergunta;
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    saindo_ = false;
    if (falha) {
        auto erro = ErrorDialog::show(self, falha);
        co_await erro;
        co_return;
    }
    if (pode && self->amb_.sair) self->amb_.sair();
    else if (self) self->recuperarFoco();
}

// ---- IPdvUi ----

QCoro::Task<std::optional<double>> PdvPage::informarQuantidade(VendaItemPtr copia, std::function<void(double)> validar)
{
    QPointer<PdvPage> self(this);
    InformarQuantidadeDialog::Options o;
    o.quantidadeInicial = copia->qtd.peek();
    o.quantidadeMinima = 1;
    o.casasDecimaisUnidade = copia->casasDecimaisUnidade.peek();
    auto* linha = new ResumoItemWidget(copia, {});
    o.child = linha;
    QPointer<ResumoItemWidget> linhaViva(linha);
    // Each typed quantity is written to the item handed in and its line redrawn, so the dialog
    // shows the effect before confirmation. The line belongs to the dialog, hence the guarded
    // pointer.
    o.onChanged = [copia, linhaViva](double q) {
        copia->setQtd(q);
        if (linhaViva) linhaViva->atualizar();
    };
    o.onValidate = std::move(validar);
    o.confirmarQuantidade = [](QWidget* contexto, int casas, double qtd) -> QCoro::Task<std::optional<double>> {
        return ConfirmarQuantidadeDialog::show(contexto, casas, qtd);
    };
    auto pergunta = InformarQuantidadeDialog::show(this, std::move(o));
    const std::optional<double> qtd = co_await pergunta;
    if (self) self->recuperarFoco();
    co_return qtd;
}

QCoro::Task<std::optional<double>> PdvPage::confirmarQuantidade(int casasDecimais, double quantidade)
{
    // The answer is returned even if the page is gone by then; only giving focus back depends on
    // the page. The other question methods here work the same way.
    QPointer<PdvPage> self(this);
    auto pergunta = ConfirmarQuantidadeDialog::show(this, casasDecimais, quantidade);
    const std::optional<double> qtd = co_await pergunta;
    if (self) self->recuperarFoco();
    co_return qtd;
}

QCoro::Task<std::optional<double>> PdvPage::informarPrecoVenda(VendaItemPtr item)
{
    QPointer<PdvPage> self(this);
    auto pergunta = InformarPrecoVendaDialog::show(this, item);
    const std::optional<double> preco = co_await pergunta;
    if (self) self->recuperarFoco();
    co_return preco;
}

QCoro::Task<std::optional<double>> PdvPage::lerPesoBalanca(BalancaCheckoutConfigDto config, VendaItemPtr item)
{
    QPointer<PdvPage> self(this);
    // A reader supplied by the environment takes precedence over the scale library's own.
    std::function<QCoro::Task<double>(BalancaConfig)> ler = amb_.lerPeso;
    if (!ler) ler = [](BalancaConfig c) { return LeituraBalanca::lerPeso(std::move(c)); };
    std::exception_ptr falha;
    double kg = 0;
    try {
        std::function<QCoro::Task<double>(LoadingDialogController&)> leitura = [config, ler](LoadingDialogController&) {
            return ler(config.toBalancaConfig());
        };
        kg = co_await LoadingDialog::inProgress<double>(this, QStringLiteral("Pesando produto..."), leitura);
    } catch (...) {
        falha = std::current_exception();
    }
    // If the page closed during the reading, neither a weight is applied nor an error shown.
    if (!self) co_return std::nullopt;
    if (!falha) {
        // A successful reading is also written to the item, so the caller finds the weight there
        // as well as in the result.
        item->setQtd(kg);
        recuperarFoco();
        co_return kg;
    }
    // The failure's text with the two ways on; the chosen way runs over this dialog, which then
    // closes with its result.
    auto* texto = dialogTextLabel(ErrorDialog::shownText(ErrorDialog::textOf(falha)));
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Ops!");
    o.key = QStringLiteral("dialog erro balanca");
    o.showCancelButton = false;
    // One under the other: side by side they do not fit a narrow window.
    o.forceActionsInline = true;
    auto c = c_;
    auto resultado = [](DefaultDialog& d, QCoro::Task<std::optional<double>> passo) -> QCoro::Task<void> {
        // The dialog arrives as a reference and may close during the wait, so it is put under a
        // guarded pointer before the first suspension. A step without a value closes the dialog
        // with an invalid QVariant.
        QPointer<DefaultDialog> dialogo(&d);
        const std::optional<double> r = co_await std::move(passo);
        if (dialogo) dialogo->closeWith(r ? QVariant(*r) : QVariant());
    };
    o.actions = {DialogAction::text(
                     QStringLiteral("PREENCHER MANUALMENTE"),
                     [c, item, resultado](DefaultDialog& d) { detach(resultado(d, c->showDialogInformarQuantidade(item))); },
                     QStringLiteral("Btn preencher manualmente")),
                 DialogAction::text(
                     QStringLiteral("LER NOVAMENTE"),
                     [self, config, item, resultado](DefaultDialog& d) {
                         // Reading again calls this same method, and a new failure opens another
                         // dialog over this one. When the innermost ends, its result closes the
                         // dialogs below it one after the other.
                         if (self) detach(resultado(d, self->lerPesoBalanca(config, item)));
                     },
                     QStringLiteral("Btn ler novamente"))};
    auto* d = new DefaultDialog(this, texto, std::move(o));
    d->setObjectName(QStringLiteral("Ops balanca"));
    auto espera = d->showAndWait();
    const QVariant r = co_await espera;
    if (self) self->recuperarFoco();
    // Validity, not the number, tells an answer from a dismissal: 0.35 comes back as 0.35, an
    // invalid value as no weight.
    if (!r.isValid()) co_return std::nullopt;
    co_return r.toDouble();
}

QCoro::Task<bool> PdvPage::confirmarDeletarItem()
{
    QPointer<PdvPage> self(this);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Deletar item?");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.actions = {DialogAction::text(QStringLiteral("DELETAR ITEM"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("Btn deletar item"))};
    auto* d = new DefaultDialog(this, new QWidget, std::move(o));
    d->setObjectName(QStringLiteral("Deletar item"));
    // A click outside does not close the question.
    d->setBarrierDismissible(false);
    auto espera = d->showAndWait();
    const QVariant r = co_await espera;
    if (self) self->recuperarFoco();
    // Only an explicit true deletes; cancelling or closing in another way counts as no.
    co_return r.isValid() && r.toBool();
}

QCoro::Task<std::optional<QString>> PdvPage::informarObservacao(QString titulo, std::optional<QString> atual)
{
    QPointer<PdvPage> self(this);
    auto pergunta = ObservacaoVendaDialog::show(this, titulo, atual);
    const std::optional<QString> texto = co_await pergunta;
    if (self) self->recuperarFoco();
    co_return texto;
}

QCoro::Task<bool> PdvPage::solicitarPermissaoAdmin(QString detalhes, QString mensagem, EnumTipoAutenticacao tipo)
{
    // With nobody to ask, permission is denied.
    if (!amb_.supervisor) co_return false;
    QPointer<PdvPage> self(this);
    auto supervisor = amb_.supervisor;
    auto pedido = supervisor->solicitar(this, detalhes, mensagem, tipo);
    const bool ok = co_await pedido;
    if (self) self->recuperarFoco();
    co_return ok;
}

QCoro::Task<void> PdvPage::abrirCaixa()
{
    QPointer<PdvPage> self(this);
    // The environment's own opening of the cash register is used when there is one; otherwise the
    // standard dialog appears over this page.
    auto abertura = amb_.aberturaCaixa ? amb_.aberturaCaixa() : AberturaCaixaDialog::show(this, c_);
    co_await std::move(abertura);
    if (self) self->recuperarFoco();
}

QCoro::Task<bool> PdvPage::confirmarDescarteSaida()
{
    auto pergunta = ConfirmDialog::confirm(this, QStringLiteral("Descartar operação e sair do caixa?"), QString(),
                                           QStringLiteral("DESCARTAR E SAIR"), QStringLiteral("CANCELAR"));
    const bool ok = co_await pergunta;
    co_return ok;
}

QCoro::Task<void> PdvPage::showError(std::exception_ptr error)
{
    auto erro = ErrorDialog::show(this, error);
    co_await erro;
}

void PdvPage::desfocarBusca()
{
    if (buscaComFoco()) busca()->campo()->clearFocus();
    recuperarFoco();
}

void PdvPage::rolarAteUltimoItem()
{
    if (!resumoPage_) return;
    QPointer<QScrollArea> s = resumoPage_->findChild<QScrollArea*>(QStringLiteral("listaItens"));
    // The delay gives a line just added time to be laid out; read at once, the scroll bar's
    // maximum could still be the old one. A layout switch within those 200 ms may delete the area,
    // so it is held by a guarded pointer.
    QTimer::singleShot(200, this, [s] {
        if (s) s->verticalScrollBar()->setValue(s->verticalScrollBar()->maximum());
    });
}
