/*
 * Draws the delivery desk: the order list with, on a wide window, the selected order beside it.
 * The constructor builds the widgets and then registers reactions that redraw the bar, the list
 * and the merchant block from the desk's state. The first show starts the load, and tiles are
 * built in portions as the list is scrolled or walked by keyboard. The selection lives in a
 * controller shared with the detail pane; on a narrow window, choosing an order also opens its own
 * route. Work started here can outlive the page, so coroutines check a QPointer after waiting.
 */
#include "modules/integracoes/delivery/pages/delivery_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/controllers/integracoes_pedido_error_controller.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_item_widget.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_views.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_widget.h"
#include "modules/integracoes/delivery/pages/components/pedidos_com_erro_dialog.h"
#include "modules/integracoes/delivery/pages/delivery_pedido_acoes.h"
#include "modules/integracoes/delivery/submodules/ifood/components/merchant_detail_widget.h"
#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_service.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/components/widgets/pedido_erro_icon_button.h"
#include "shared/components/dialogs/desktop_share_ui.h"
#include "shared/plugins/share_services.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"

using S = EnumDeliveryPedidoStatus;

QToolButton* DeliveryPage::botaoErros() const { return erros_; }

DeliveryPage::DeliveryPage(std::shared_ptr<DeliveryController> desk, std::shared_ptr<DeliveryPedidoController> selecionado,
                           std::weak_ptr<Router> router, QWidget* parent)
    : QWidget(parent), desk_(std::move(desk)), selecionado_(std::move(selecionado)), router_(std::move(router))
{
    setObjectName(QStringLiteral("DeliveryPage"));
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    erros_ = new PedidoErroIconButton(QStringLiteral("BtnPedidosComErro"), this);
    compartilhar_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::share), QStringLiteral("Compartilhar"), QStringLiteral("BtnCompartilhar"), this);
    imprimir_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::print), QStringLiteral("Imprimir"), QStringLiteral("BtnImprimir"), this);
    AppBarWidget::Options opcoes;
    opcoes.actions = {erros_, compartilhar_, imprimir_};
    appBar_ = new AppBarWidget(QStringLiteral("Delivery"), opcoes, this);
    col->addWidget(appBar_);

    corpo_ = new QStackedWidget(this);
    carregando_ = new LoadWidget(true, QString(), true, corpo_);
    corpo_->addWidget(carregando_);
    conteudo_ = new QWidget(corpo_);
    auto* lado = new QHBoxLayout(conteudo_);
    lado->setContentsMargins(0, 0, 0, 0);
    lado->setSpacing(0);
    painelLista_ = new QWidget(conteudo_);
    auto* lista = new QVBoxLayout(painelLista_);
    lista->setContentsMargins(0, 0, 0, 0);
    // The marketplace's merchant, once the desk has it.
    merchant_ = new QWidget(painelLista_);
    merchant_->setObjectName(QStringLiteral("BlocoMerchantIFood"));
    {
        auto* m = new QVBoxLayout(merchant_);
        m->setContentsMargins(8, 8, 8, 0);
    }
    merchant_->hide();
    lista->addWidget(merchant_);
    // Header: "Pedidos" and the status filter.
    auto* cab = new QHBoxLayout();
    cab->setContentsMargins(15, 8, 8, 8);
    auto* pedidosTitulo = new QLabel(QStringLiteral("Pedidos"), painelLista_);
    pedidosTitulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    cab->addWidget(pedidosTitulo, 1);
    filtro_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::filter), QStringLiteral("Filtrar por status"), QStringLiteral("BtnFiltroStatus"), painelLista_);
    cab->addWidget(filtro_);
    lista->addLayout(cab);
    banner_ = new QWidget(painelLista_);
    banner_->setObjectName(QStringLiteral("BannerSincronizacaoIFood"));
    {
        auto* b = new QHBoxLayout(banner_);
        b->addWidget(new QLabel(QStringLiteral("Pendente de sincronização com o iFood"), banner_), 1);
        auto* agora = new QPushButton(QStringLiteral("SINCRONIZAR AGORA"), banner_);
        b->addWidget(agora);
        QPointer<DeliveryPage> self(this);
        // The desk is copied out of the page first, so the synchronisation keeps it alive even if
        // the page closes meanwhile.
        connect(agora, &QPushButton::clicked, this, [self] {
            if (!self) return;
            auto desk = self->desk_;
            detach(DeliveryPedidoAcoes::rodar(self, [self, desk]() -> QCoro::Task<void> {
                QCoro::Task<void> s = LoadingDialog::inProgress<void>(self, QStringLiteral("Sincronizando com o iFood..."),
                                                                       [desk](LoadingDialogController&) { return desk->sincronizarComIFood(); });
                co_await std::move(s);
                // Reached only when the synchronisation ended without an exception, and shown only
                // if the page still exists.
                if (self) co_await SuccessDialog::ok(self, QStringLiteral("Sincronização realizada com sucesso!"));
            }));
        });
    }
    lista->addWidget(banner_);
    scroll_ = new QScrollArea(painelLista_);
    scroll_->setObjectName(QStringLiteral("scroll pedidos"));
    scroll_->setWidgetResizable(true);
    // The tiles follow the pane's width; nothing is wider than it.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* tilesHost = new QWidget(scroll_);
    listaLayout_ = new QVBoxLayout(tilesHost);
    // The bottom margin leaves room to scroll the last tile clear of the floating "Adicionar"
    // button.
    listaLayout_->setContentsMargins(0, 0, 0, 80);
    listaLayout_->setSpacing(1);
    // The stretch stays last and pushes the tiles to the top; tiles are inserted before it by
    // index.
    listaLayout_->addStretch(1);
    scroll_->setWidget(tilesHost);
    // Near the end of what is built, the next tiles.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        QScrollBar* b = scroll_->verticalScrollBar();
        // Asks for more one viewport ahead of the end: with a maximum of 1000 and a viewport of
        // 600, from position 400 on.
        if (v >= b->maximum() - scroll_->viewport()->height()) construirMais();
    });
    lista->addWidget(scroll_, 1);
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum pedido encontrado."), {}, painelLista_);
    vazio_->setObjectName(QStringLiteral("NenhumPedido"));
    vazio_->hide();
    lista->addWidget(vazio_, 1);
    lado->addWidget(painelLista_);
    divisor_ = new QFrame(conteudo_);
    divisor_->setFixedWidth(1);
    divisor_->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    lado->addWidget(divisor_);
    // Shares the selection controller with this page, so setting the order there is all it takes
    // to hand it over.
    detalhe_ = new DeliveryPedidoWidget(desk_, selecionado_, conteudo_);
    lado->addWidget(detalhe_, 1);
    corpo_->addWidget(conteudo_);
    col->addWidget(corpo_, 1);

    novo_ = new QPushButton(QStringLiteral("Adicionar"), this);
    novo_->setObjectName(QStringLiteral("BtnNovoDelivery"));
    novo_->setIcon(AppIcons::icon(AppIcons::Kind::add, Qt::white, 20));
    novo_->setStyleSheet(QStringLiteral("QPushButton { background: #1E88E5; color: white; border-radius: 24px; padding: 12px 20px; font-weight: 600; }"));
    novo_->raise();

    QPointer<DeliveryPage> self(this);
    connect(filtro_, &QToolButton::clicked, this, [this] { abrirFiltro(); });
    connect(novo_, &QPushButton::clicked, this, [self] {
        if (!self) return;
        auto desk = self->desk_;
        detach(DeliveryPedidoAcoes::rodar(self, [desk] { return desk->novoDelivery(); }));
    });
    connect(imprimir_, &QToolButton::clicked, this, [self] {
        if (!self) return;
        auto desk = self->desk_;
        // The order selected at the moment of the click is the one passed on, even if the
        // selection changes while the task runs.
        auto p = self->selecionado_->pedido.peek();
        QWidget* ctx = self;
        detach(DeliveryPedidoAcoes::rodar(self, [desk, p, ctx] { return desk->imprimirComprovantes(ctx, p); }));
    });
    connect(compartilhar_, &QToolButton::clicked, this, [self] {
        if (!self) return;
        auto desk = self->desk_;
        auto p = self->selecionado_->pedido.peek();
        QWidget* ctx = self;
        detach(DeliveryPedidoAcoes::rodar(self, [desk, p, ctx]() -> QCoro::Task<void> {
            // The dialog's task returns nothing, so the path travels out through this shared
            // string; it stays empty when no file path was given back.
            auto caminho = std::make_shared<QString>();
            QPointer<QWidget> janela = ctx;
            QCoro::Task<void> t = LoadingDialog::inProgress<void>(ctx, QStringLiteral("Preparando PDF..."), [desk, p, ctx, caminho](LoadingDialogController&) -> QCoro::Task<void> {
                QCoro::Task<QString> s = desk->compartilharComprovantes(ctx, p);
                *caminho = co_await std::move(s);
            });
            co_await std::move(t);
            // A file the system's share mode saved is offered to open.
            if (janela && !caminho->trimmed().isEmpty()) SnackBarOpenFile::show(janela->window(), *caminho, defaultShareServices().urls);
        }));
    });
    connect(erros_, &QToolButton::clicked, this, [self] {
        if (!self) return;
        auto desk = self->desk_;
        detach(DeliveryPedidoAcoes::rodar(self, [self, desk]() -> QCoro::Task<void> {
            // The fallback controller is built on first use and then kept for later openings.
            if (self && !self->errosController_ && desk->erros()) {
                // Without the module's controller: the list and removal alone, no retries.
                IntegracoesPedidoErrorController::Dependencias d;
                d.erros = desk->erros();
                self->errosController_ = std::make_shared<IntegracoesPedidoErrorController>(std::move(d));
            }
            // With neither a controller nor an error store the dialog is skipped, but the count
            // and the reload below still run.
            if (self && self->errosController_) {
                QCoro::Task<void> lista =
                    PedidosComErroDialog::show(self, self->errosController_, {EnumIntegrador::iFood, EnumIntegrador::catalogoOnline});
                co_await std::move(lista);
            }
            // Whatever was done there: counted again and reloaded.
            QCoro::Task<void> contando = desk->getQtdPedidosComErro();
            co_await std::move(contando);
            QCoro::Task<void> carregando = desk->load();
            co_await std::move(carregando);
        }));
    });

    // Registered last because the drawing functions use the widgets made above. The first function
    // joins the values the drawing depends on: two errors, printing allowed, not loading, no
    // pending synchronisation and one filter give "21001". The number of filters is enough, since
    // the drawing only asks whether there are any.
    DeliveryViews::redesenhar(
        this,
        [this] {
            const int erros = desk_->qtdPedidosComErro();
            const bool imprimir = desk_->podeImprimir();
            return QString::number(erros) + QString::number(imprimir) + QString::number(desk_->isLoading()) +
                   QString::number(desk_->sincronizacaoIFoodPendente()) + QString::number(desk_->filtrosStatusSelecionados().size());
        },
        [this] {
            erros_->setQuantidade(desk_->qtdPedidosComErro());
            const bool imprimir = desk_->podeImprimir();
            imprimir_->setVisible(imprimir);
            compartilhar_->setVisible(imprimir);
            banner_->setVisible(desk_->sincronizacaoIFoodPendente.peek());
            const bool filtrado = !desk_->filtrosStatusSelecionados.peek().empty();
            filtro_->setProperty("filtrado", filtrado);
            filtro_->setStyleSheet(filtrado ? QStringLiteral("QToolButton { background: #1E88E5; border-radius: 16px; }") : QString());
            montarCorpo();
        });
    // The list follows the filtered orders.
    DeliveryViews::redesenhar(
        this,
        [this] {
            // The ids are joined in list order, so 7 and 9 give "7,9," and swapping them changes
            // the text. An order without an id adds only its comma.
            QString s;
            for (const auto& p : desk_->pedidosFiltrados()) s += p->base().id.value_or(QString()) + QLatin1Char(',');
            return s;
        },
        [this] { montarLista(); });
    // The key is the address of the merchant data: another object changes it, an edit inside the
    // same object does not.
    DeliveryViews::redesenhar(
        this, [this] { return QString::number(reinterpret_cast<quintptr>(desk_->iFoodMerchantData().get())); }, [this] { montarMerchant(); });
}

void DeliveryPage::montarMerchant()
{
    auto dados = desk_->iFoodMerchantData.peek();
    auto* l = merchant_->layout();
    // takeAt hands over the layout item but not its widget, so both are released: the item at
    // once, the widget when control returns to the event loop.
    while (QLayoutItem* i = l->takeAt(0)) {
        if (i->widget()) i->widget()->deleteLater();
        delete i;
    }
    merchant_->setVisible(dados != nullptr);
    if (dados) l->addWidget(new MerchantDetailWidget(dados, merchant_));
}

void DeliveryPage::construirMais()
{
    const size_t total = desk_->pedidosFiltrados().size();
    if (tiles_.size() >= total) return;
    // Passing false for the second argument stops at the count alone, without measuring heights:
    // 40 built tiles become at most 40 plus kLoteTiles.
    montarLista(tiles_.size() + kLoteTiles, false);
}

DeliveryPage::~DeliveryPage()
{
    // The screen's own reactions go first; then the next opening starts with nothing selected.
    tiles_.clear();
    // The tile pointers were cleared without deleting anything, as the widget tree owns them.
    // These reaction objects must go before the selection is reset below, or they could draw on a
    // half-destroyed page.
    qDeleteAll(findChildren<QObject*>(QStringLiteral("DeliveryRedesenho"), Qt::FindDirectChildrenOnly));
    // Deleted here and not left to QWidget's destructor, which runs when this class's members are
    // already gone.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    if (selecionado_) selecionado_->setPedido(nullptr);
}

// Strictly wider: a width equal to kLarguraPaisagem still counts as portrait.
bool DeliveryPage::paisagem() const { return width() > kLarguraPaisagem; }

// Redraws without shrinking what was already built: at least the current number of tiles, and
// enough to fill the page.
void DeliveryPage::montarLista() { montarLista(tiles_.size(), true); }

// Builds tiles up to the target count and, when filling, goes on until their summed height passes
// the page's. With target 0, a page 600 high and tiles taking 100 each with spacing, six tiles
// give exactly 600, which is not yet past it, so a seventh is built. A list that runs out of
// orders ends it sooner.
void DeliveryPage::montarLista(size_t alvo, bool encher)
{
    const auto todos = desk_->pedidosFiltrados();
    // Only the first ones, at least what fills the page: the rest are built as the list is walked.
    const int alturaVisivel = std::max(height(), 1);
    // Remembers the tallest page filled so far and never goes down; resizeEvent compares against
    // it to know when more tiles are needed.
    if (encher) alturaMontada_ = std::max(alturaMontada_, alturaVisivel);
    int altura = 0;
    // Kept tiles of the same orders; new ones built.
    std::vector<DeliveryPedidoItemWidget*> novos;
    novos.reserve(std::min(todos.size(), std::max<size_t>(alvo, kLoteTiles)));
    for (const auto& p : todos) {
        if (novos.size() >= alvo && (!encher || altura > alturaVisivel)) break;
        DeliveryPedidoItemWidget* t = nullptr;
        // A tile is reused only for the very same order object, not for an equal id. Its slot is
        // emptied when taken, so the clean-up below does not delete it.
        for (auto*& antigo : tiles_)
            if (antigo && antigo->pedido() == p) {
                t = antigo;
                antigo = nullptr;
                break;
            }
        if (!t) {
            // Signals are connected only for new tiles; a kept tile already has its connections,
            // and a second set would open the order twice.
            t = new DeliveryPedidoItemWidget(p, desk_, selecionado_, listaLayout_->parentWidget());
            QPointer<DeliveryPedidoItemWidget> fraco(t);
            connect(t, &DeliveryPedidoItemWidget::abrir, this, [this, fraco] {
                if (fraco) abrirPedido(fraco->pedido());
            });
            connect(t, &DeliveryPedidoItemWidget::navegar, this, [this, fraco](int passo) {
                if (!fraco) return;
                // The position is looked up when the key is pressed, because rebuilding the list
                // can move a tile after it was connected. A step of +1 from tile 3 asks for tile
                // 4.
                const auto it = std::find(tiles_.begin(), tiles_.end(), fraco.data());
                if (it != tiles_.end()) focarTile(static_cast<int>(it - tiles_.begin()) + passo);
            });
        }
        // The size hint is used because a new tile has not been laid out and has no real height
        // yet.
        if (encher) altura += t->sizeHint().height() + listaLayout_->spacing();
        novos.push_back(t);
    }
    // What is left belongs to orders no longer in the built range. Deletion is deferred because
    // one of these tiles may be the sender of the signal that led here.
    for (auto* antigo : tiles_)
        if (antigo) antigo->deleteLater();
    tiles_ = std::move(novos);
    for (size_t i = 0; i < tiles_.size(); ++i) {
        // Taking each tile out and putting it back at its index makes the layout follow the order
        // of the list, for kept and new tiles alike.
        listaLayout_->removeWidget(tiles_[i]);
        listaLayout_->insertWidget(static_cast<int>(i), tiles_[i]);
        tiles_[i]->show();
    }
    montarCorpo();
}

void DeliveryPage::montarCorpo()
{
    // The loading view is only for the first load; later reloads leave the list in sight.
    if (desk_->isLoading.peek() && !carregou_) {
        corpo_->setCurrentWidget(carregando_);
        return;
    }
    const bool largo = paisagem();
    // A pending synchronisation keeps the "nothing found" notice away, even with no orders in the
    // list.
    const bool semPedidos = desk_->pedidosFiltrados().empty() && !desk_->sincronizacaoIFoodPendente.peek();
    corpo_->setCurrentWidget(conteudo_);
    const bool vazio = !largo && semPedidos;
    vazio_->setVisible(vazio);
    scroll_->setVisible(!vazio);
    detalhe_->setVisible(largo);
    divisor_->setVisible(largo);
    // setFixedWidth sets both the minimum and the maximum, so portrait has to undo both before the
    // list can take the full width.
    if (largo) painelLista_->setFixedWidth(400);
    else {
        painelLista_->setMinimumWidth(0);
        painelLista_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    novo_->adjustSize();
    // The button is in no layout and is placed by hand, 16 pixels from the edges. On a page of
    // 1200 by 800 a button of 140 by 48 goes to x 244, inside the 400-wide list, and y 736; on a
    // portrait page 600 wide, x is 444.
    novo_->move((largo ? 400 : width()) - novo_->width() - 16, height() - novo_->height() - 16);
    novo_->raise();
}

void DeliveryPage::focarTile(int indice)
{
    if (tiles_.empty()) return;
    // Stepping past the last built tile builds the next portion first, then the index is clamped.
    // With 20 of 50 built, index 20 lands on a new tile; with all 20 of 20 built it stays on 19,
    // and -1 goes to 0.
    if (indice >= static_cast<int>(tiles_.size())) construirMais();
    indice = std::clamp(indice, 0, static_cast<int>(tiles_.size()) - 1);
    tiles_[static_cast<size_t>(indice)]->setFocus();
    scroll_->ensureWidgetVisible(tiles_[static_cast<size_t>(indice)]);
}

void DeliveryPage::abrirPedido(std::shared_ptr<VendaStore> pedido)
{
    if (!pedido) return;
    // Selecting is enough in landscape, where the detail pane is visible; portrait needs the
    // order's own page as well.
    selecionado_->setPedido(pedido);
    if (!paisagem()) detach(abrirPagina(pedido));
}

QCoro::Task<void> DeliveryPage::abrirPagina(std::shared_ptr<VendaStore> pedido)
{
    // Set until the pushed page is left, so a second click or the delayed opening after a resize
    // cannot push the same route again.
    if (abrindoPagina_) co_return;
    abrindoPagina_ = true;
    QPointer<DeliveryPage> self(this);
    auto router = router_.lock();
    std::exception_ptr falha;
    if (router) {
        try {
            QCoro::Task<QVariant> aberta = router->push(QStringLiteral("/delivery/visualizar"), QVariantMap{{QStringLiteral("pedido"), QVariant::fromValue(pedido)}});
            co_await std::move(aberta);
        } catch (...) {
            // Kept for later because co_await is not allowed inside a catch block; the flag and
            // the selection are also restored before the error is shown.
            falha = std::current_exception();
        }
    }
    // The page may have been destroyed while the route was open, so no member is touched before
    // this check.
    if (!self) co_return;
    abrindoPagina_ = false;
    // Back from the order's page: nothing selected. Not decided by the width at this moment: while
    // the pages swap, the page's own width may not be laid out yet.
    selecionado_->setPedido(nullptr);
    if (falha) co_await ErrorDialog::show(self, falha);
}

void DeliveryPage::abrirFiltro()
{
    QList<DefaultPopupMenuItem> itens;
    const auto contagem = desk_->qtdByStatus();
    const auto escolhidos = desk_->filtrosStatusSelecionados.peek();
    auto desk = desk_;
    for (const auto& [status, n] : contagem) {
        DefaultPopupMenuItem i;
        const bool marcado = escolhidos.count(status) > 0;
        i.text = (marcado ? QStringLiteral("✓ ") : QString()) + EnumDeliveryHelper::descricao(status) + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        i.key = QStringLiteral("Filtro ") + EnumDeliveryHelper::descricao(status);
        const S s = status;
        i.onTap = [desk, s]() -> QCoro::Task<QVariant> {
            // The filters are read again at the tap, not taken from the copy used for the check
            // marks. Tapping a status toggles it: from {A}, B gives {A, B} and A gives an empty
            // set.
            auto atuais = desk->filtrosStatusSelecionados.peek();
            if (atuais.count(s)) atuais.erase(s);
            else atuais.insert(s);
            desk->setFiltrosStatus(std::move(atuais));
            co_return QVariant();
        };
        itens << i;
    }
    QWidget* ctx = filtro_;
    // The button and the items are passed as parameters, which the coroutine copies into its own
    // frame. Captures would live in the temporary lambda and be gone once the menu waits.
    detach([](QWidget* w, QList<DefaultPopupMenuItem> l) -> QCoro::Task<void> {
        co_await showPopupMenu(w, l, QPoint(0, w->height()));
    }(ctx, itens));
}

QCoro::Task<void> DeliveryPage::carregar()
{
    QPointer<DeliveryPage> self(this);
    auto desk = desk_;
    std::exception_ptr falha;
    try {
        QCoro::Task<void> t = desk->load();
        co_await std::move(t);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    // Set after a failed load too: the loading view gives way to the content, and showing the page
    // again does not start another load.
    carregou_ = true;
    montarCorpo();
    if (falha) {
        co_await ErrorDialog::show(self, falha);
        co_return;
    }
    // Only landscape preselects the first order, and only if none was chosen during the load; in
    // portrait a selection stands for an opened page.
    if (paisagem() && !selecionado_->pedido.peek() && !desk_->pedidosFiltrados().empty())
        selecionado_->setPedido(desk_->pedidosFiltrados().front());
    // Gives the first tile the keyboard focus, so the arrows work at once.
    if (!tiles_.empty()) focarTile(0);
}

void DeliveryPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A page hidden and shown again does not load twice, and a load already running on the desk is
    // not doubled. The orientation is told to the desk before the load starts.
    if (!carregou_ && !desk_->isLoading.peek()) {
        desk_->setOrientation(paisagem() ? DeliveryOrientacao::paisagem : DeliveryOrientacao::retrato);
        paisagemAnterior_ = paisagem();
        detach(carregar());
    }
}

void DeliveryPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const bool largo = paisagem();
    desk_->setOrientation(largo ? DeliveryOrientacao::paisagem : DeliveryOrientacao::retrato);
    montarCorpo();
    // Taller than the tiles were built for: the ones that now come into sight.
    if (height() > alturaMontada_ && tiles_.size() < desk_->pedidosFiltrados().size()) montarLista();
    // Resizing sends many of these events; what follows runs only when the width crosses the
    // landscape limit.
    if (largo == paisagemAnterior_) return;
    paisagemAnterior_ = largo;
    // Turned portrait with an order selected: its own page, a moment later.
    if (!largo && selecionado_->pedido.peek()) {
        QPointer<DeliveryPage> self(this);
        // Everything is checked again after the 100 ms, as the window may have turned wide again
        // or the order been deselected. With the page as context, the timer does not fire once it
        // is destroyed.
        QTimer::singleShot(100, this, [self] {
            if (self && !self->paisagem() && self->selecionado_->pedido.peek()) detach(self->abrirPagina(self->selecionado_->pedido.peek()));
        });
    }
}

void DeliveryPage::keyPressEvent(QKeyEvent* e)
{
    // Reached when the focused child did not take the key: either arrow then enters the list at
    // its first tile, and moving on from there comes from the tile's own signal.
    if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) && !tiles_.empty()) {
        focarTile(0);
        return;
    }
    // Ctrl must be the only modifier, so Ctrl+Shift+N does not match. Using click() takes the same
    // path as the mouse and does nothing while the button is disabled.
    if (e->key() == Qt::Key_Insert || (e->key() == Qt::Key_N && e->modifiers() == Qt::ControlModifier)) {
        novo_->click();
        return;
    }
    QWidget::keyPressEvent(e);
}
