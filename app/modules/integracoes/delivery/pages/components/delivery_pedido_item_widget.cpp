/*
 * Draws one order as a tile that slides sideways to reveal action buttons. The constructor builds
 * the labels once and registers two watched texts: when the first changes, desenhar() fills the
 * labels and asks montarPaineis() for the panes, and when the second changes, marcarSelecao()
 * repaints only the background. The actions offered come from the order rules, from a pending
 * cancellation request and from whether this desk is the iFood device. Keys work on the closed
 * tile: the side arrows open a pane, while Up, Down and Enter become signals for the list.
 */
#include "modules/integracoes/delivery/pages/components/delivery_pedido_item_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "modules/cidade/endereco/endereco_store.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_regras.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_views.h"
#include "modules/integracoes/delivery/pages/delivery_pedido_acoes.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/date_time_extension.h"

namespace R = DeliveryPedidoRegras;

namespace {

using DeliveryViews::kAzul;
using DeliveryViews::kCinzaAzul;
using DeliveryViews::kVermelho;
using DeliveryViews::palido;

// Two parts on one line, the second at the right; when the line is too narrow for both the
// second goes under the first.
class LinhaQuebravel : public QWidget {
public:
    // Both parts are reparented here, so the row owns them. It has no QLayout: posicionar() places
    // them by hand, and the size methods tell the outer layout that the height depends on the
    // width.
    LinhaQuebravel(QWidget* esquerda, QWidget* direita, QWidget* pai) : QWidget(pai), e_(esquerda), d_(direita)
    {
        e_->setParent(this);
        d_->setParent(this);
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    QSize sizeHint() const override
    {
        return {e_->sizeHint().width() + kVao + d_->sizeHint().width(), qMax(e_->sizeHint().height(), d_->sizeHint().height())};
    }
    // The width may shrink to the wider of the left part's minimum and the right part's full hint.
    // Being smaller than sizeHint(), it lets the outer layout squeeze the row until the second
    // part wraps.
    QSize minimumSizeHint() const override
    {
        return {qMax(e_->minimumSizeHint().width(), d_->sizeHint().width()), qMax(e_->sizeHint().height(), d_->sizeHint().height())};
    }
    bool hasHeightForWidth() const override { return true; }
    // With parts of 100x16 and 60x20 the single line needs 100 + 8 + 60 = 168. At 168 the height
    // is 20; at 167 the parts stack and it is 16 + 4 + 20 = 40.
    int heightForWidth(int w) const override
    {
        return cabe(w) ? qMax(e_->sizeHint().height(), d_->sizeHint().height()) : e_->sizeHint().height() + kVao / 2 + d_->sizeHint().height();
    }

protected:
    bool event(QEvent* ev) override
    {
        // A child whose hint changes, such as a label with a new text, posts this event to a
        // visible parent that has no layout. The outer layout is told of the new hint, and the
        // parts are placed at once because the row's own size may stay the same and bring no
        // resizeEvent.
        if (ev->type() == QEvent::LayoutRequest) {
            updateGeometry();
            posicionar();
        }
        return QWidget::event(ev);
    }
    void resizeEvent(QResizeEvent* ev) override
    {
        QWidget::resizeEvent(ev);
        posicionar();
    }

private:
    static constexpr int kVao = 8;
    bool cabe(int w) const { return w >= e_->sizeHint().width() + kVao + d_->sizeHint().width(); }
    // The test is the same cabe() that heightForWidth() uses; if the two differed, the height
    // reserved would not match the arrangement drawn.
    void posicionar()
    {
        const QSize es = e_->sizeHint(), ds = d_->sizeHint();
        if (cabe(width())) {
            const int h = qMax(es.height(), ds.height());
            // On one line each part is centred against the taller one: heights 16 and 20 put the
            // left part at y = 2 and the right part at y = 0.
            e_->setGeometry(0, (h - es.height()) / 2, es.width(), es.height());
            d_->setGeometry(width() - ds.width(), (h - ds.height()) / 2, ds.width(), ds.height());
        } else {
            // Stacked parts are cut to the row's width, so neither reaches past its edge.
            e_->setGeometry(0, 0, qMin(es.width(), width()), es.height());
            d_->setGeometry(0, es.height() + kVao / 2, qMin(ds.width(), width()), ds.height());
        }
    }
    QWidget* e_;
    QWidget* d_;
};

// Empty when the order has no customer or the customer has no address.
QString enderecoDe(const VendaStore& p)
{
    const auto c = p.cliente();
    const auto e = c ? c->endereco() : nullptr;
    return e ? e->enderecoCompleto() : QString();
}

}  // namespace

DeliveryPedidoItemWidget::DeliveryPedidoItemWidget(std::shared_ptr<VendaStore> pedido, std::shared_ptr<DeliveryController> desk,
                                                   std::shared_ptr<DeliveryPedidoController> selecionado, QWidget* parent)
    : SlidableRow(new QWidget(), parent), pedido_(std::move(pedido)), desk_(std::move(desk)), selecionado_(std::move(selecionado))
{
    // The arguments were moved into the members above, so from here on only pedido_, desk_ and
    // selecionado_ may be used.
    setObjectName(QStringLiteral("DeliveryPedidoItem ") + pedido_->codigoVendaDisplay());
    conteudo_ = content();
    auto* col = new QVBoxLayout(conteudo_);
    col->setContentsMargins(15, 15, 15, 15);
    col->setSpacing(4);
    hora_ = new QLabel(conteudo_);
    auto* direita = new QWidget(conteudo_);
    auto* marcas = new QHBoxLayout(direita);
    marcas->setContentsMargins(0, 0, 0, 0);
    marcas->setSpacing(6);
    marcaOrdem_ = new QLabel(direita);
    marcaOrdem_->setObjectName(QStringLiteral("MarcaOrdemPagamento"));
    marcaOrdem_->setPixmap(DeliveryViews::iconeCacheado(AppIcons::Kind::pointOfSale, QColor(0xFB, 0x8C, 0x00), 18, devicePixelRatioF()));
    marcaOrdem_->setProperty("appIcon", AppIcons::name(AppIcons::Kind::pointOfSale));
    marcas->addWidget(marcaOrdem_);
    marcas->addWidget(new DeliveryPedidoStatusWidget(pedido_, direita));
    col->addWidget(new LinhaQuebravel(hora_, direita, conteudo_));
    auto* linhaNome = new QHBoxLayout();
    nome_ = new DeliveryTextoLabel(QString(), conteudo_);
    // The weight by the font: a style sheet of its own costs every tile a polish of its own.
    QFont negrito = nome_->font();
    negrito.setWeight(QFont::DemiBold);
    nome_->setFont(negrito);
    linhaNome->addWidget(nome_, 1);
    auto* nota = new DeliveryChipLabel(QStringLiteral("Nota fiscal emitida"), conteudo_);
    nota->setCor(QColor(0x43, 0xA0, 0x47));
    nota_ = nota;
    linhaNome->addWidget(nota_);
    col->addLayout(linhaNome);
    // Decided once, while the tile is built: later redraws neither add nor remove this line, they
    // only change its text.
    if (auto d = pedido_->delivery.peek(); d && (pedido_->isIFood() || pedido_->isCatalogoOnline()))
        col->addWidget(new DeliveryPedidoInformacoesAuxiliares(d, conteudo_));
    destino_ = new DeliveryTextoLabel(QString(), conteudo_);
    col->addWidget(destino_);
    // chip_ is what desenhar() shows or hides, dispositivo_ the label that receives the device's
    // name.
    chip_ = DeliveryViews::chipDispositivo(conteudo_, &dispositivo_);
    col->addWidget(chip_, 0, Qt::AlignLeft);

    connect(this, &SlidableRow::tapped, this, &DeliveryPedidoItemWidget::abrir);
    // The text is a fingerprint, never displayed: desenhar() runs once now and then whenever the
    // text differs. The labels it fills must therefore exist before this call, and a new value
    // shown on the tile has to be added to the text to be followed.
    DeliveryViews::redesenhar(
        this,
        [this] {
            // Everything the tile and its panes read.
            const auto d = pedido_->delivery();
            const auto f = d ? d->iFood() : nullptr;
            // -1 stands for an order without delivery data or without a status, so gaining a first
            // status changes the text as well.
            QString s = QString::number(d && d->status() ? static_cast<int>(*d->status()) : -1);
            s += QLatin1Char('|') + pedido_->clienteDisplay() + pedido_->pagoDescricaoDisplay() + pedido_->idNotaFiscal().value_or(QString());
            s += QLatin1Char('|') + QString::number(pedido_->cancelada()) + QString::number(f && f->consumidorSolicitouCancelamento());
            s += QLatin1Char('|') + QString::number(desk_->podeEmitirNotaFiscal()) + QString::number(desk_->dispositivos().size());
            // One number for each payment order, so both a new order and a changed status alter
            // the text: going from one order with status 0 to two gives "00" instead of "0".
            for (const auto& o : pedido_->ordensPagamento()->items()) s += QString::number(static_cast<int>(o->status()));
            return s;
        },
        [this] { desenhar(); });
    // The selection mark alone: choosing another order does not draw every tile again.
    DeliveryViews::redesenhar(
        this,
        [this] {
            // Gives "1|" plus the selected order's id in landscape and "0|" plus the id otherwise;
            // with nothing selected the id part is empty.
            const auto sel = selecionado_->pedido();
            return QString::number(desk_->orientation() == DeliveryOrientacao::paisagem) + QLatin1Char('|') +
                   (sel ? sel->base().id.value_or(QString()) : QString());
        },
        [this] { marcarSelecao(); });
}

// Empty for an order created on this device, for one without a device id and for an id that is not
// in the desk's list.
QString DeliveryPedidoItemWidget::nomeDispositivo() const
{
    if (R::criadoAqui(*pedido_)) return {};
    const auto id = pedido_->idDispositivo.peek();
    for (const auto& d : desk_->dispositivos.peek())
        if (id && d.idDispositivo == *id) return d.nome.value_or(QString());
    return {};
}

void DeliveryPedidoItemWidget::desenhar()
{
    const auto criado = pedido_->dataHoraCriado.peek();
    hora_->setText(criado ? DateTimeExtension::formatted(*criado) : QString());
    // Only the first pending payment order counts: it shows the mark and supplies the tooltip.
    // Without one the mark is hidden, so its old tooltip may stay.
    std::shared_ptr<VendaOrdemPagamentoStore> pendente;
    for (const auto& o : pedido_->ordensPagamento.peek()->items())
        if (o->pendente()) {
            pendente = o;
            break;
        }
    marcaOrdem_->setVisible(pendente != nullptr);
    if (pendente)
        marcaOrdem_->setToolTip(QStringLiteral("Ordem de pagamento criada em ") +
                                (pendente->base.dataHoraCriado ? DateTimeExtension::formatted(*pendente->base.dataHoraCriado) : QString()) +
                                QStringLiteral(" no POS \"") + pendente->nomePOS + QLatin1Char('"'));
    const auto c = pedido_->cliente.peek();
    nome_->setText(c ? c->nome.peek() : QString());
    nota_->setVisible(pedido_->idNotaFiscal.peek().has_value());
    const auto d = pedido_->delivery.peek();
    const auto tipo = d ? d->tipoEntrega.peek() : std::nullopt;
    // A delivery to an address shows the customer's address, other types show their description,
    // and an order without a type leaves the line empty. Comparing an empty optional with a value
    // is false, so the missing type falls through to the second test.
    destino_->setText(tipo == EnumDeliveryTipoEntrega::entregaNoEndereco ? enderecoDe(*pedido_)
                                                                          : tipo ? EnumDeliveryHelper::descricao(*tipo) : QString());
    const bool outro = !R::criadoAqui(*pedido_);
    chip_->setVisible(outro);
    dispositivo_->setText(nomeDispositivo());
    // Called on each redraw; it keeps the existing buttons when the actions come out the same.
    montarPaineis();
}

// Only landscape marks a row; in portrait the tile keeps the plain background even if its order is
// the selected one. Orders are compared by id, so two store objects for the same order still
// match.
void DeliveryPedidoItemWidget::marcarSelecao()
{
    const auto sel = selecionado_->pedido.peek();
    const bool marcado = desk_->orientation.peek() == DeliveryOrientacao::paisagem && sel &&
                         sel->base.peek().id == pedido_->base.peek().id;
    setRowBackground(marcado ? QColor(Qt::white) : QColor(0xF5, 0xF5, 0xF5));
    setProperty("selecionado", marcado);
}

// Works out both panes from the order's current state, then replaces the built ones only if
// something differs. A pending cancellation request takes the place of the usual actions: on the
// iFood device it brings REJEITAR and ACEITAR, on another device it leaves the tile without panes.
void DeliveryPedidoItemWidget::montarPaineis()
{
    const bool pedidoCancelamento = R::temPedidoCancelamento(*pedido_);
    const bool dispositivoIFood = desk_->isDispositivoIFood;
    const bool semAcoes = pedidoCancelamento && !dispositivoIFood;
    QWidget* ctx = this;
    auto desk = desk_;
    auto pedido = pedido_;
    // Turns a function of context, desk and order into a button callback. The closure holds its
    // own shared pointers, so the desk and the order outlive the tile's members if it is still
    // held, and each action goes through DeliveryPedidoAcoes::rodar().
    auto acao = [ctx, desk, pedido](auto fn) {
        return [ctx, desk, pedido, fn] { detach(DeliveryPedidoAcoes::rodar(ctx, [ctx, desk, pedido, fn] { return fn(ctx, *desk, pedido); })); };
    };

    std::optional<SlidableActionPane> inicio;
    const bool podeExcluir = R::podeExcluir(*pedido_);
    const bool podeEditar = R::podeEditar(*pedido_, false);
    if (!semAcoes && (podeExcluir || podeEditar || (pedidoCancelamento && dispositivoIFood))) {
        SlidableActionPane p;
        if (podeExcluir && !pedidoCancelamento)
            p.actions.push_back({QStringLiteral("EXCLUIR"), AppIcons::icon(AppIcons::Kind::remove, kVermelho), kVermelho, palido(kVermelho),
                                 acao([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) {
                                     return DeliveryPedidoAcoes::atuais().excluir(c, d, v);
                                 })});
        if (podeEditar && !pedidoCancelamento)
            p.actions.push_back({QStringLiteral("EDITAR"), AppIcons::icon(AppIcons::Kind::edit, kAzul), kAzul, palido(kAzul),
                                 acao([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) {
                                     return DeliveryPedidoAcoes::editar(c, d, v);
                                 })});
        // The refusal sits in the start pane and the acceptance in the end pane, so the two
        // answers are reached by opposite slides.
        if (pedidoCancelamento && dispositivoIFood)
            p.actions.push_back({QStringLiteral("REJEITAR"), AppIcons::icon(AppIcons::Kind::send, Qt::white), Qt::white, kVermelho,
                                 acao([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) {
                                     return DeliveryPedidoAcoes::atuais().rejeitarCancelamento(c, d, v);
                                 })});
        if (!p.actions.empty()) inicio = std::move(p);
    }

    std::optional<SlidableActionPane> fim;
    const bool existe = R::existeProximaAcao(*pedido_);
    const bool notaFiscal = desk_->podeEmitirNotaFiscal.peek() && pedido_->showButtonNFCe();
    if (!semAcoes && (existe || notaFiscal)) {
        SlidableActionPane p;
        if (pedido_->vendaFinalizada() && notaFiscal && !pedidoCancelamento)
            p.actions.push_back({QStringLiteral("TRANSMITIR"), AppIcons::icon(AppIcons::Kind::send, kCinzaAzul), kCinzaAzul, palido(kCinzaAzul),
                                 acao([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) {
                                     return DeliveryPedidoAcoes::atuais().transmitirNotaFiscal(c, d, v);
                                 })});
        if (pedidoCancelamento && dispositivoIFood)
            p.actions.push_back({QStringLiteral("ACEITAR"), AppIcons::icon(AppIcons::Kind::send, Qt::white), Qt::white, kAzul,
                                 acao([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) {
                                     return DeliveryPedidoAcoes::atuais().aceitarCancelamento(c, d, v);
                                 })});
        if (existe && !pedidoCancelamento) {
            // The next status, not the current one, gives the button its label, icon and colours:
            // finalizado gets a check, the others the send icon.
            const auto proximo = R::proximoStatus(*pedido_);
            const QColor cor = getStatusPrimaryColor(proximo, pedido_->cancelada());
            p.actions.push_back({R::descricaoProximoStatus(proximo),
                                 AppIcons::icon(proximo == EnumDeliveryPedidoStatus::finalizado ? AppIcons::Kind::check : AppIcons::Kind::send, cor),
                                 cor, getStatusSecondaryColor(proximo, pedido_->cancelada()),
                                 acao([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) {
                                     return DeliveryPedidoAcoes::proximoStatus(c, d, v);
                                 })});
        }
        // The pane can still be empty here: an order without a next action whose invoice may be
        // issued passes the outer test, yet TRANSMITIR also asks for a finished sale. Such a pane
        // is left out.
        if (!p.actions.empty()) fim = std::move(p);
    }
    // The same actions as built: the panes stay (their buttons are many widgets a tile).
    QString chave;
    // Each pane starts with its own bar, so an action that changes sides changes the key: "|A|" is
    // not "||A". The callbacks are not part of it; they capture the same desk and order every
    // time, so the old buttons remain valid.
    for (const auto* lado : {&inicio, &fim}) {
        chave += QLatin1Char('|');
        if (*lado)
            for (const auto& a : (*lado)->actions) chave += a.label + a.foreground.name() + a.background.name() + QLatin1Char(',');
    }
    // Even without actions the key is "||", while paineisMontados_ starts empty, so the first call
    // always goes on to set the panes.
    if (chave == paineisMontados_) return;
    paineisMontados_ = chave;
    setStartPane(std::move(inicio));
    setEndPane(std::move(fim));
}

// Read from the buttons themselves, so the result is what the pane holds now rather than what the
// rules would give.
QStringList DeliveryPedidoItemWidget::acoes(Side lado) const
{
    QStringList r;
    for (auto* b : actionButtons(lado)) r << b->text();
    return r;
}

void DeliveryPedidoItemWidget::keyPressEvent(QKeyEvent* e)
{
    // With a pane open or a modifier held, the key goes to SlidableRow instead.
    const bool fechado = revealedSide() == Side::none;
    if (fechado && e->modifiers() == Qt::NoModifier) {
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Starts from the pane on the left; the right arrow takes the opposite one. If start
            // is on the left, Left opens start and Right opens end.
            Side lado = sideOnLeft();
            if (e->key() == Qt::Key_Right) lado = lado == Side::start ? Side::end : Side::start;
            // front() needs at least one button, and montarPaineis() sets no pane without actions.
            // An arrow towards a missing pane is still consumed by the return below.
            if (hasPane(lado)) {
                open(lado);
                // Tab walks the pane's actions from here, Enter runs one, Esc closes it.
                actionButtons(lado).front()->setFocus(Qt::TabFocusReason);
            }
            return;
        }
        // The tile does not know its neighbours; it reports a step of -1 or 1 and leaves the move
        // to whoever listens.
        case Qt::Key_Up: emit navegar(-1); return;
        case Qt::Key_Down: emit navegar(1); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: emit abrir(); return;
        default: break;
        }
    }
    SlidableRow::keyPressEvent(e);
}
