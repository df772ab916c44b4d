/*
 * Draws a customer's past orders as a column of cards and hands back a refreshed copy of the
 * chosen one. The constructor builds the frame and starts carregar, which awaits the controller's
 * load and then calls mostrar to rebuild the cards from the controller's list. A card asks the
 * controller for the warning of each item line it draws and wires its buttons to copiarItens and
 * to the sale's summary. The page can be destroyed while a coroutine is suspended, so those that
 * go on using it afterwards test a QPointer after the wait and hold their own shared pointer to
 * the controller.
 */
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_pedidos_cliente/pdv_listagem_pedidos_cliente_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_pedidos_cliente/pdv_listagem_pedidos_cliente_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The same red is spelled #D32F2F in the style strings of the warning pop-up, so the two have to
// change together.
const QColor kPedidoVermelho(0xD3, 0x2F, 0x2F);

// The warning shown in the pop-up of an item's information icon.
QWidget* conteudoAvisoPedido(const AvisoItemPedido& a)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(8, 4, 8, 4);
    // A price change has two values to show, the old one struck through beside the new; the other
    // kinds rely on the sentence from texto().
    if (a.tipo == AvisoItemPedido::Tipo::precoAlterado) {
        auto* titulo = new QLabel(QStringLiteral("Alteração no preço"));
        titulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
        // This label is given markup, so the formatted amounts are escaped before they go into it.
        auto* precos = new QLabel(QStringLiteral("<span style='color:#D32F2F; text-decoration: line-through;'>%1</span> - %2")
                                      .arg(DoubleExtension::money(a.precoAntigo).toHtmlEscaped(), DoubleExtension::money(a.precoNovo).toHtmlEscaped()));
        precos->setObjectName(QStringLiteral("precoAlterado"));
        col->addWidget(titulo);
        col->addWidget(precos);
    } else {
        auto* texto = new QLabel(a.texto());
        texto->setObjectName(QStringLiteral("textoAviso"));
        texto->setStyleSheet(QStringLiteral("color: #D32F2F;"));
        col->addWidget(texto);
    }
    return w;
}

// The key becomes the object name. mostrar searches for "btn copiar" by that name to place the
// focus, so the name must match in both places.
QPushButton* botaoPedido(const QString& texto, const QString& chave, std::optional<AppIcons::Kind> icone = std::nullopt)
{
    auto* b = new QPushButton(texto);
    b->setObjectName(chave);
    b->setProperty("variant", "text");
    b->setAutoDefault(true);
    b->setCursor(Qt::PointingHandCursor);
    if (icone) b->setIcon(AppIcons::icon(*icone, QColor(0x42, 0x42, 0x42), 18));
    return b;
}

}  // namespace

PdvListagemPedidosClientePage::PdvListagemPedidosClientePage(std::shared_ptr<PdvListagemPedidosClienteController> controller,
                                                             QString idCliente, Ambiente ambiente, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), idCliente_(std::move(idCliente)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("pdvListagemPedidosClientePage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBarWidget(QStringLiteral("Últimas negociações")));

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    cards_ = new QWidget;
    cards_->setObjectName(QStringLiteral("cardsPedidos"));
    cardsLayout_ = new QVBoxLayout(cards_);
    cardsLayout_->setContentsMargins(12, 12, 12, 12);
    cardsLayout_->setSpacing(12);
    scroll_->setWidget(cards_);
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    col->addWidget(scroll_, 1);
    col->addWidget(vazio_, 1);
    // A child of the page that is left out of the layout, so showing or hiding it does not shift
    // the cards.
    carregando_ = new LoadWidget(false, QStringLiteral("Carregando pedidos"), false, this);
    QPointer<PdvListagemPedidosClientePage> self(this);
    // The reaction reads the controller through a raw pointer. This holds because reacao_ is
    // declared after controller_ and is therefore destroyed before it.
    reacao_ = std::make_unique<Reaction<bool>>([c = controller_.get()] { return c->loading(); },
                                               [self](const bool& v) {
                                                   if (self) self->carregando_->setShown(v);
                                               });
    // Draws what the controller already holds before the load begins; with an empty list the page
    // starts on the empty notice.
    mostrar();
    detach(carregar());
}

// Defined here because the header only forward-declares Reaction, and the unique_ptr that owns one
// needs the complete type to delete it.
PdvListagemPedidosClientePage::~PdvListagemPedidosClientePage() = default;

QCoro::Task<void> PdvListagemPedidosClientePage::carregar()
{
    QPointer<PdvListagemPedidosClientePage> self(this);
    auto c = controller_;
    carregando_->setShown(true);
    std::exception_ptr erro;
    try {
        QCoro::Task<void> t = c->load(idCliente_);
        co_await std::move(t);
    } catch (...) {
        // The error is kept for later because co_await is not allowed inside a catch block. The
        // indicator is hidden and the cards are redrawn first, so sales loaded before the failure
        // appear behind the message.
        erro = std::current_exception();
    }
    if (!self) co_return;
    carregando_->setShown(false);
    mostrar();
    if (erro) co_await ErrorDialog::show(self, erro);
}

void PdvListagemPedidosClientePage::mostrar()
{
    // takeAt gives up ownership of the layout item, which is deleted here, while its widget is
    // left to the event loop. The trailing stretch is an item without a widget, hence the test.
    while (QLayoutItem* it = cardsLayout_->takeAt(0)) {
        if (QWidget* w = it->widget()) w->deleteLater();
        delete it;
    }
    const auto& vendas = controller_->vendas.items();
    for (const VendaStorePtr& v : vendas)
        if (v && !v->listaItens().empty()) cardsLayout_->addWidget(card(v));
    // Takes the leftover height, so that a few cards stay at the top instead of spreading out.
    cardsLayout_->addStretch(1);
    const bool vazio = vendas.empty();
    scroll_->setVisible(!vazio);
    vazio_->setVisible(vazio);
    QList<QPushButton*> botoes = cards_->findChildren<QPushButton*>(QStringLiteral("btn copiar"));
    if (!botoes.isEmpty()) botoes.first()->setFocus(Qt::OtherFocusReason);
}

QWidget* PdvListagemPedidosClientePage::card(const VendaStorePtr& venda)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("cardPedido"));
    card->setStyleSheet(QStringLiteral("#cardPedido { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 8);
    col->setSpacing(4);

    auto* cabecalho = new QHBoxLayout;
    // The finishing time is preferred and the creation time stands in for it; a sale with neither
    // gets a blank date.
    const std::optional<QDateTime> quando = venda->dataHoraFinalizada.peek() ? venda->dataHoraFinalizada.peek() : venda->dataHoraCriado.peek();
    auto* data = new QLabel(quando ? DateTimeExtension::formattedOnlyDate(*quando) : QString());
    data->setObjectName(QStringLiteral("dataPedido"));
    auto* total = new QLabel(DoubleExtension::money(venda->valorTotalLiquidoItens()));
    total->setObjectName(QStringLiteral("totalPedido"));
    total->setStyleSheet(QStringLiteral("font-weight: bold;"));
    cabecalho->addWidget(data, 1);
    cabecalho->addWidget(total);
    col->addLayout(cabecalho);

    QPointer<PdvListagemPedidosClientePage> self(this);
    QSet<QString> composicoesComLinha;
    for (const VendaItemPtr& item : venda->listaItens()) {
        // Skipped before the composition test, so a cancelled item does not claim the
        // composition's id and a live item of the same composition still gets its line.
        if (item->cancelado.peek()) continue;
        if (item->composicao) {
            const QString id = item->composicao->base.id.value_or(QString());
            // Items of one composition share a single line. If three items carry composition "A",
            // the first inserts the id and draws the line, and the other two stop here.
            if (composicoesComLinha.contains(id)) continue;
            composicoesComLinha.insert(id);
        }
        const AvisoItemPedido aviso = controller_->aviso(*item);
        auto* linha = new QHBoxLayout;
        linha->setSpacing(4);
        ResumoItemWidget::Opcoes o;
        o.riscado = aviso.riscado;
        linha->addWidget(new ResumoItemWidget(item, o), 1);
        if (aviso.tipo != AvisoItemPedido::Tipo::nenhum) {
            auto* info = new QToolButton;
            info->setObjectName(QStringLiteral("avisoItem"));
            info->setAccessibleName(aviso.tipo == AvisoItemPedido::Tipo::precoAlterado ? QStringLiteral("Alteração no preço") : aviso.texto());
            info->setToolTip(info->accessibleName());
            info->setIcon(AppIcons::icon(AppIcons::Kind::info, kPedidoVermelho, 22));
            info->setAutoRaise(true);
            info->setFocusPolicy(Qt::StrongFocus);
            connect(info, &QToolButton::clicked, this, [self, info, aviso] {
                if (!self) return;
                // The bottom left corner of the icon in window coordinates, so the pop-up opens
                // right below it.
                self->tapPosition_ = info->mapTo(self->window(), QPoint(0, info->height()));
                DefaultPopupMenuItem entrada;
                entrada.content = conteudoAvisoPedido(aviso);
                entrada.enabled = false;
                entrada.height = 48;
                // The values travel as parameters, which are copied into the coroutine's frame.
                // Captures would live in this temporary lambda and be gone once the coroutine
                // resumed after its first suspension.
                detach([](QPointer<PdvListagemPedidosClientePage> self, DefaultPopupMenuItem e) -> QCoro::Task<void> {
                    if (!self) co_return;
                    QCoro::Task<QVariant> menu = showPopupMenu(self, {e}, self->tapPosition_);
                    co_await std::move(menu);
                }(self, entrada));
            });
            linha->addWidget(info, 0, Qt::AlignVCenter);
        }
        col->addLayout(linha);
    }

    auto* acoes = new QHBoxLayout;
    acoes->addStretch(1);
    QPushButton* copiar = botaoPedido(QStringLiteral("COPIAR ITENS"), QStringLiteral("btn copiar"), AppIcons::Kind::contentCopy);
    QPushButton* detalhes = botaoPedido(QStringLiteral("VER DETALHES"), QStringLiteral("btn detalhes"));
    connect(copiar, &QPushButton::clicked, this, [self, venda] {
        if (self) detach(self->copiarItens(venda));
    });
    const QString idVenda = venda->base.peek().id.value_or(QString());
    connect(detalhes, &QPushButton::clicked, this, [self, idVenda] {
        if (!self) return;
        // Parameters instead of captures here too, and the controller is passed separately from
        // the page so that it outlives the page while the summary is open.
        detach([](std::shared_ptr<PdvListagemPedidosClienteController> c, QPointer<PdvListagemPedidosClientePage> self,
                  QString id) -> QCoro::Task<void> {
            std::exception_ptr erro;
            try {
                QCoro::Task<void> t = c->toVendaResumo(id);
                co_await std::move(t);
            } catch (...) {
                erro = std::current_exception();
            }
            if (self && erro) co_await ErrorDialog::show(self, erro);
        }(self->controller_, self, idVenda));
    });
    acoes->addWidget(copiar);
    acoes->addWidget(detalhes);
    col->addLayout(acoes);
    return card;
}

QCoro::Task<void> PdvListagemPedidosClientePage::copiarItens(VendaStorePtr venda)
{
    // A second click while the question is on screen ends here, because the flag is set before the
    // first suspension.
    if (copiando_ || !venda) co_return;
    QPointer<PdvListagemPedidosClientePage> self(this);
    auto c = controller_;
    copiando_ = true;
    std::exception_ptr erro;
    try {
        CopiaPedido copia = c->prepararCopia(*venda);
        bool seguir = true;
        if (copia.precisaConfirmar) {
            DefaultDialog::Options o;
            o.title = QStringLiteral("Pedido incompleto");
            o.width = 420;
            // With no item priced above zero there is nothing worth copying, so the dialog only
            // informs: its one button closes with false and the copy is not made.
            if (copia.itensComValor == 0) {
                o.showCancelButton = false;
                o.actions = {DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(false); }, QStringLiteral("btn ok"))};
            } else {
                o.actions = {DialogAction::text(QStringLiteral("CONTINUAR"), [](DefaultDialog& d) { d.closeWith(true); },
                                                QStringLiteral("btn continuar"))};
            }
            auto* dialogo = new DefaultDialog(this, dialogTextLabel(copia.mensagem), std::move(o));
            QCoro::Task<QVariant> resposta = dialogo->showAndWait();
            const QVariant r = co_await std::move(resposta);
            // A null answer counts as a refusal, the same as false.
            seguir = !r.isNull() && r.toBool();
        }
        // The page may have been destroyed while the dialog was open; amb_ and the router lookup
        // below need it alive.
        if (seguir && self) {
            VendaStorePtr copiada = c->concluirCopia(std::move(copia));
            if (amb_.devolver) amb_.devolver(copiada);
            else if (Router* r = Router::of(this)) r->pop(QVariant::fromValue(copiada));
            // Leaves with copiando_ still set, so a page that has handed over its copy does not
            // start another. A refusal or an error goes on below, where the flag is cleared for a
            // new attempt.
            co_return;
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    copiando_ = false;
    if (erro) co_await ErrorDialog::show(self, erro);
}
