/*
 * Shows the order currently selected at the delivery desk: a scrolling column of sections with a
 * fixed action bar beneath it. The constructor hands DeliveryViews::redesenhar a key string built
 * from the observables that matter; when one changes, or the width crosses 500 pixels, desenhar
 * throws the whole body away and builds a new one from the current values. Only raiz_ outlives a
 * redraw, while corpo_ and everything inside it are replaced. desenhar ends with montarBarra,
 * whose buttons look up the selected order again when pressed and pass it to DeliveryPedidoAcoes.
 */
#include "modules/integracoes/delivery/pages/components/delivery_pedido_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/cidade/endereco/endereco_store.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_regras.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_views.h"
#include "modules/integracoes/delivery/pages/delivery_pedido_acoes.h"
#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/exceptions/app_exception.h"
#include "shared/components/widgets/basic_widgets.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace R = DeliveryPedidoRegras;
using S = EnumDeliveryPedidoStatus;

namespace {

using DeliveryViews::kAzul;
using DeliveryViews::kVerde;
using DeliveryViews::kVermelho;

// How a label differs from the body text: the weight and margin by font and margins, not a style
// sheet each (every sheet costs its label a polish of its own); size and colour, which the
// application's sheet sets for every widget, by a sheet of their own (two labels at most).
struct Estilo {
    int tamanho = 0;  // pixels; 0 keeps the body's
    QFont::Weight peso = QFont::Normal;
    int margemTopo = 0;
    // A default QColor is invalid, which aplicar takes as "leave the application's text colour
    // alone".
    QColor cor;
};

// The size step must come before the colour step: it replaces the label's whole sheet, while the
// colour is appended to whatever sheet is there. With size 20 and red, the label ends with one
// sheet holding size, weight and colour; the other way round the colour would be lost.
void aplicar(QLabel* l, const Estilo& e)
{
    if (e.tamanho > 0) {
        // A size by font gives way to the application's sheet; the one title of the view keeps a sheet.
        l->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2;").arg(e.tamanho).arg(static_cast<int>(e.peso)));
    } else if (e.peso != QFont::Normal) {
        // Starting from the label's own font changes the weight alone and keeps family and size.
        QFont f = l->font();
        f.setWeight(e.peso);
        l->setFont(f);
    }
    if (e.margemTopo > 0) l->setContentsMargins(0, e.margemTopo, 0, 0);
    // Colour too: the application's sheet gives every widget its text colour, over any palette.
    if (e.cor.isValid()) l->setStyleSheet(l->styleSheet() + QStringLiteral("color: %1;").arg(e.cor.name()));
}

// The label belongs to `pai`, so it goes away with the body it was drawn in; callers only have to
// place it in a layout.
QLabel* rotulo(const QString& t, QWidget* pai, const Estilo& estilo = {})
{
    auto* l = new DeliveryTextoLabel(t, pai);
    aplicar(l, estilo);
    return l;
}

QLabel* titulo(const QString& t, QWidget* pai) { return rotulo(t, pai, {.peso = QFont::DemiBold, .margemTopo = 10}); }

// The name takes all the spare width (stretch 1), which pushes the amount to the right edge, so
// the values of consecutive rows line up there.
QWidget* linhaValor(const QString& nome, double valor, QWidget* pai, bool negrito = false)
{
    auto* w = new QWidget(pai);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(nome, w), 1);
    auto* v = new QLabel(DoubleExtension::money(valor), w);
    if (negrito) aplicar(v, {.peso = QFont::Bold});
    h->addWidget(v);
    return w;
}

}  // namespace

// Reads with peek, so calling it subscribes to nothing. Each step tolerates a missing link:
// without a delivery or a payment both `forma` and `momento` are empty and the text comes out
// empty.
QString DeliveryPedidoWidget::textoCobranca(const VendaStore& p)
{
    const auto d = p.delivery.peek();
    const auto pag = d ? d->pagamento.peek() : nullptr;
    const auto forma = pag ? pag->formaPagamentoEntrega.peek() : std::nullopt;
    const auto momento = pag ? pag->momentoCobranca.peek() : std::nullopt;
    // Pix has its own wording, and an empty `forma` compares unequal and skips this block. Pix
    // charged in advance gives "Cobrança antecipada - Pix"; any other moment, even none, gives
    // "Cobrança na Entrega - Pix" for a home delivery and "Cobrança na Retirada - Pix" otherwise.
    if (forma == EnumDeliveryFormaPagamentoEntrega::pix) {
        if (momento == EnumDeliveryMomentoCobranca::cobrancaAntecipada) return QStringLiteral("Cobrança antecipada - Pix");
        // `d` needs no test here: `forma` can only hold a value if it was read through `d`.
        const bool entrega = d->tipoEntrega.peek() == EnumDeliveryTipoEntrega::entregaNoEndereco;
        return QStringLiteral("Cobrança na ") + (entrega ? QStringLiteral("Entrega") : QStringLiteral("Retirada")) + QStringLiteral(" - Pix");
    }
    return momento ? EnumDeliveryHelper::descricao(*momento) : QString();
}

// `troco` is the amount the customer will hand over, not the change itself.
QString DeliveryPedidoWidget::textoTroco(const VendaStore& p)
{
    const auto d = p.delivery.peek();
    const auto pag = d ? d->pagamento.peek() : nullptr;
    const double troco = pag ? pag->troco.peek() : 0;
    QString t = QStringLiteral("Troco para: ") + DoubleExtension::money(troco);
    // The change to carry is the note minus the order total: paying 100 for an order of 72.50 adds
    // 27.50. With the exact amount, less than the total, or 0 there is nothing to carry and the
    // first part stands alone.
    if (troco > 0 && troco > p.valorTotal()) t += QStringLiteral(", levar ") + DoubleExtension::money(troco - p.valorTotal());
    return t;
}

DeliveryPedidoWidget::DeliveryPedidoWidget(std::shared_ptr<DeliveryController> desk, std::shared_ptr<DeliveryPedidoController> selecionado,
                                           QWidget* parent)
    : QWidget(parent), desk_(std::move(desk)), selecionado_(std::move(selecionado))
{
    setObjectName(QStringLiteral("DeliveryPedidoWidget"));
    // raiz_ has to exist before redesenhar is set up below, because desenhar puts each new body
    // into it.
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    DeliveryViews::redesenhar(
        this,
        [this] {
            // This key decides when the view is redrawn. Observables are read here by calling
            // them, whereas desenhar uses peek, so a value that is only drawn and not part of this
            // key does not trigger a redraw by itself. When a new section depends on another
            // observable, add it here.
            const auto p = selecionado_->pedido();
            QString s = QString::number(selecionado_->isLoading());
            // Without an order the loading flag is the whole key, which is enough to switch
            // between the loader and the empty message.
            if (!p) return s;
            const auto d = p->delivery();
            s += p->base().id.value_or(QString()) + QString::number(p->versao()) + QString::number(p->cancelada());
            // -1 stands for an order with no delivery or no status yet, so the arrival of the
            // first status changes the key.
            s += QString::number(d && d->status() ? static_cast<int>(*d->status()) : -1) + p->clienteDisplay();
            s += QString::number(desk_->podeEmitirNotaFiscal()) + QString::number(desk_->mostrarBotaoEmitirNotaFiscal());
            s += QString::number(p->valorPago()) + QString::number(p->ordensPagamento()->size());
            return s;
        },
        [this] { desenhar(); });
}

// Rebuilds only when the width crosses the limit, since the bar has just two shapes. Redrawing at
// each resize step would recreate all the widgets and send the scroll position back to the top
// while the window is dragged.
void DeliveryPedidoWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // 500 is still narrow and 501 is wide. largo_ starts false, so the first resize beyond the
    // limit causes a redraw.
    const bool largo = e->size().width() > 500;
    if (largo != largo_) {
        largo_ = largo;
        desenhar();
    }
}

// Builds the body from nothing each time instead of updating widgets in place, so no pointer to a
// child of corpo_ may be kept across calls. The loader and the empty message return early, without
// an action bar.
void DeliveryPedidoWidget::desenhar()
{
    // The old body leaves the layout at once but is destroyed later by the event loop: the redraw
    // may have been set off by a button inside it, whose click handler must be able to finish.
    if (corpo_) {
        raiz_->removeWidget(corpo_);
        corpo_->deleteLater();
    }
    corpo_ = new QWidget(this);
    auto* col = new QVBoxLayout(corpo_);
    col->setContentsMargins(0, 0, 0, 0);
    raiz_->addWidget(corpo_);
    const auto p = selecionado_->pedido.peek();
    // Loading is tested before the order, so the loader hides an order that is still held from
    // before.
    if (selecionado_->isLoading.peek()) {
        col->addWidget(new LoadWidget(true, QString(), true, corpo_));
        return;
    }
    if (!p) {
        col->addWidget(new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum pedido selecionado."), {}, corpo_));
        return;
    }
    auto* scroll = new QScrollArea(corpo_);
    // Lets the content follow the width of the viewport, so that the labels wrap instead of asking
    // for a horizontal scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget(scroll);
    auto* c = new QVBoxLayout(conteudo);
    c->setContentsMargins(16, 16, 16, 16);
    c->setSpacing(4);
    const auto d = p->delivery.peek();
    c->addWidget(rotulo(QStringLiteral("Venda - ") + p->codigoVendaDisplay(), conteudo, {.tamanho = 20, .peso = QFont::DemiBold}));
    c->addWidget(rotulo(QStringLiteral("Pedido realizado no ") + p->integrador(), conteudo));
    if (d && (p->isIFood() || p->isCatalogoOnline())) c->addWidget(new DeliveryPedidoInformacoesAuxiliares(d, conteudo));
    // The customer block.
    auto* topo = new QHBoxLayout();
    const auto criado = p->dataHoraCriado.peek();
    topo->addWidget(rotulo(criado ? criado->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString(), conteudo), 1);
    topo->addWidget(new DeliveryPedidoStatusWidget(p, conteudo));
    c->addLayout(topo);
    const auto cliente = p->cliente.peek();
    auto* linhaNome = new QHBoxLayout();
    linhaNome->addWidget(rotulo(p->clienteDisplay(), conteudo, {.peso = QFont::DemiBold}), 1);
    // The chip depends on there being an invoice id; its text and colour then follow the
    // cancellation of the order.
    if (p->idNotaFiscal.peek()) {
        auto* nota = new DeliveryChipLabel(p->cancelada() ? QStringLiteral("Nota fiscal cancelada") : QStringLiteral("Nota fiscal emitida"), conteudo);
        nota->setCor(p->cancelada() ? kVermelho : kVerde);
        linhaNome->addWidget(nota);
    }
    c->addLayout(linhaNome);
    if (cliente) {
        // The CPF wins when it is filled in; an absent or empty one gives way to the CNPJ.
        const QString doc = cliente->cpf.peek() && !cliente->cpf.peek()->isEmpty() ? *cliente->cpf.peek() : cliente->cnpj.peek().value_or(QString());
        if (!doc.trimmed().isEmpty()) c->addWidget(rotulo(QStringLiteral("Documento: ") + doc, conteudo));
        if (const auto e = cliente->endereco.peek(); e && !e->enderecoCompleto().trimmed().isEmpty()) c->addWidget(rotulo(e->enderecoCompleto(), conteudo));
        c->addWidget(rotulo(cliente->fone.peek().value_or(QString()), conteudo));
    }
    const auto endereco = cliente ? cliente->endereco.peek() : nullptr;
    // What counts is the city code, not the text: an address can be printed just above and this
    // warning still appear because its city has no code. Orders of other origins skip the check.
    if (p->isIFood() && !(endereco && endereco->toDto().cidade && endereco->toDto().cidade->codigoCidade)) {
        c->addSpacing(15);
        c->addWidget(rotulo(QStringLiteral("O endereço do cliente não foi encontrado."), conteudo, {.cor = kVermelho}));
        auto* selecionar = new QPushButton(QStringLiteral("SELECIONAR CLIENTE"), conteudo);
        selecionar->setObjectName(QStringLiteral("BtnSelecionarCliente"));
        c->addWidget(selecionar, 0, Qt::AlignLeft);
    }
    if (const auto n = p->numeroAtendimento.peek()) c->addWidget(titulo(QStringLiteral("Número de atendimento: ") + QString::number(*n), conteudo));
    c->addWidget(titulo(QStringLiteral("Entrega/Cobrança"), conteudo));
    const auto tipo = d ? d->tipoEntrega.peek() : std::nullopt;
    c->addWidget(rotulo(tipo ? EnumDeliveryHelper::descricao(*tipo) : QString(), conteudo));
    c->addWidget(rotulo(textoCobranca(*p), conteudo));
    if (const auto obs = p->observacao.peek(); obs && !obs->trimmed().isEmpty()) {
        c->addWidget(titulo(QStringLiteral("Observação"), conteudo));
        c->addWidget(rotulo(*obs, conteudo));
    }
    c->addWidget(titulo(QStringLiteral("Itens"), conteudo));
    // Items that belong to one composition share the same object, and a single row stands for all
    // of them. Items with compositions A, A and none give two rows: the first A and the loose
    // item. The addresses are only compared, which is why plain void pointers are enough.
    std::vector<const void*> composicoes;
    for (const auto& item : p->listaItens()) {
        if (const auto comp = item->composicao) {
            if (std::find(composicoes.begin(), composicoes.end(), comp.get()) != composicoes.end()) continue;
            composicoes.push_back(comp.get());
        }
        c->addWidget(new ResumoItemWidget(item, ResumoItemWidget::Opcoes{}, conteudo));
    }
    if (!p->ordensPagamento.peek()->items().empty()) {
        c->addWidget(titulo(QStringLiteral("Ordem de pagamento"), conteudo));
        for (const auto& o : p->ordensPagamento.peek()->items()) c->addWidget(new DeliveryOrdemPagamentoWidget(o, conteudo));
    }
    c->addWidget(titulo(QStringLiteral("Totais"), conteudo));
    c->addWidget(linhaValor(QStringLiteral("Valor itens"), p->valorTotalLiquidoItens(), conteudo));
    if (p->temDesconto())
        c->addWidget(linhaValor(QStringLiteral("Desconto (") + DoubleExtension::numberFormat(p->descontoPercentual.peek(), 2) + QStringLiteral("%)"),
                                p->preco.descontoReaisTotal(), conteudo));
    // An order without a delivery fee still gets the row, with zero.
    const auto taxa = d ? d->taxaEntrega.peek() : nullptr;
    c->addWidget(linhaValor(QStringLiteral("Taxa de entrega"), taxa ? taxa->valor.peek() : 0, conteudo));
    for (const auto& t : p->taxasServico.peek()->items()) c->addWidget(linhaValor(t->nome, t->valor, conteudo));
    c->addWidget(linhaValor(QStringLiteral("Total a pagar"), p->valorTotal(), conteudo, true));
    c->addWidget(linhaValor(QStringLiteral("Total pago"), p->valorPago(), conteudo));
    if (p->valorTroco() > 0) c->addWidget(linhaValor(QStringLiteral("Troco"), p->valorTroco(), conteudo));
    // Payment.
    const auto pag = d ? d->pagamento.peek() : nullptr;
    // Two sources describe the payment: `pagamento` holds what was recorded on the sale, and
    // `forma` is what the customer chose to pay with on delivery. Recorded payments win; the
    // chosen form is described only when there are none.
    const auto forma = pag ? pag->formaPagamentoEntrega.peek() : std::nullopt;
    const auto pagamento = p->pagamento.peek();
    const bool temPagamentos = pagamento && !pagamento->formasPagamentos().empty();
    if (temPagamentos && forma) {
        const QString pago = p->pagoDescricaoDisplay();
        c->addWidget(titulo(QStringLiteral("Forma de pagamento") + (pago.trimmed().isEmpty() ? QString() : QStringLiteral(" (") + pago + QLatin1Char(')')),
                            conteudo));
    }
    if (temPagamentos) {
        // The order of this table is the order on screen. Several kinds can apply to one sale, and
        // each gets a single line however many payments of that kind exist.
        const std::pair<bool, const char*> formas[] = {
            {p->temPagamentoEmCartaoCredito(), "Cartão de crédito"}, {p->temPagamentoEmCartaoDebito(), "Cartão de débito"},
            {p->temPagamentoEmValeAlimentacao(), "Vale Alimentação"}, {p->temPagamentoEmValeRefeicao(), "Vale Refeição"},
            {p->temPagamentoEmCrediario(), "Crediário"},              {p->temPagamentoEmDinheiro(), "Dinheiro"},
            {pagamento->temPagamentoEmPix(), "Pix"},                  {pagamento->temPagamentoEmOutros(), "Outros"}};
        for (const auto& [tem, nome] : formas)
            if (tem) c->addWidget(rotulo(QString::fromUtf8(nome), conteudo));
    } else if (forma) {
        // Pix leaves this line blank because textoCobranca has already named it in the charging
        // line. `pag` is set throughout this branch, since `forma` came from it.
        c->addWidget(rotulo(*forma == EnumDeliveryFormaPagamentoEntrega::pix ? QString() : EnumDeliveryHelper::descricao(*forma), conteudo));
        // Cash shows the change line; any other form shows the card brand when one was given.
        if (*forma == EnumDeliveryFormaPagamentoEntrega::dinheiro) c->addWidget(rotulo(textoTroco(*p), conteudo));
        else if (const auto b = pag->bandeiraCartao.peek(); b && !b->trimmed().isEmpty()) c->addWidget(rotulo(QStringLiteral("Bandeira: ") + *b, conteudo));
    }
    // An order taken on another device carries a banner with that device's name. The id is looked
    // up in the desk's list, and one that is not found there leaves the name empty.
    if (!R::criadoAqui(*p)) {
        QString nome;
        for (const auto& disp : desk_->dispositivos.peek())
            if (p->idDispositivo.peek() && disp.idDispositivo == *p->idDispositivo.peek()) nome = disp.nome.value_or(QString());
        // chipDispositivo hands the label back through this pointer, and the name is written into
        // it afterwards.
        QLabel* texto = nullptr;
        c->addWidget(DeliveryViews::chipDispositivo(conteudo, &texto, true));
        texto->setText(nome);
    }
    c->addSpacing(75);
    // Takes up the height left over when the sections are shorter than the viewport, which keeps
    // them together at the top.
    c->addStretch(1);
    scroll->setWidget(conteudo);
    col->addWidget(scroll, 1);
    // Comes after the scroll area is in the column, so the bar lands below it and stays in view
    // while the sections scroll.
    montarBarra();
}

// Requires a selected order and a fresh corpo_, both of which desenhar has settled before calling;
// `p` is dereferenced without a test.
void DeliveryPedidoWidget::montarBarra()
{
    const auto p = selecionado_->pedido.peek();
    auto* barra = new QWidget(corpo_);
    barra->setObjectName(QStringLiteral("BarraAcoesPedido"));
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(12, 8, 12, 8);
    // The handlers take their own shared pointers, so both controllers stay alive for an action
    // still running after this widget is gone.
    auto desk = desk_;
    auto sel = selecionado_;
    QWidget* ctx = this;
    // Turns an action into a click handler. The order is fetched when the press happens, not when
    // the bar was drawn, so the action gets the store selected at that moment. If none is left,
    // the exception is raised inside the task given to DeliveryPedidoAcoes::rodar.
    auto rodar = [ctx, desk, sel](auto fn) {
        return [ctx, desk, sel, fn] {
            detach(DeliveryPedidoAcoes::rodar(ctx, [ctx, desk, sel, fn]() -> QCoro::Task<void> {
                auto pedido = sel->pedido.peek();
                if (!pedido) throw AppException(QStringLiteral("Não foi possível carregar o pedido."));
                QCoro::Task<void> t = fn(ctx, *desk, pedido);
                co_await std::move(t);
            }));
        };
    };
    // `nota` decides whether the transmit button exists, and podeTransmitir whether it can be
    // pressed. An order that may have an invoice but is not yet a finished sale therefore shows
    // the button greyed out.
    const bool nota = desk_->mostrarBotaoEmitirNotaFiscal.peek() && p->showButtonNFCe();
    // Only an iFood order that has reached `finalizado` is barred from deletion; the same status
    // from another origin does not block it.
    const bool podeExcluir = !(p->isIFood() && p->delivery.peek() && p->delivery.peek()->status.peek() == S::finalizado);
    const bool podeEditar = R::podeEditar(*p, true);
    const bool podeTransmitir = desk_->podeEmitirNotaFiscal.peek() && p->showButtonNFCe() && p->vendaFinalizada();
    auto excluir = rodar([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) { return DeliveryPedidoAcoes::atuais().excluir(c, d, v); });
    auto editar = rodar([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) { return DeliveryPedidoAcoes::editar(c, d, v); });
    auto transmitir =
        rodar([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) { return DeliveryPedidoAcoes::atuais().transmitirNotaFiscal(c, d, v); });
    // A cancelled order loses delete, edit and transmit. The right side of the bar is decided
    // separately further down.
    if (!p->cancelada()) {
        if (largo_) {
            h->addWidget(new DeliveryButtonWidget(QStringLiteral("EXCLUIR"), QColor(0xFF, 0xEB, 0xEE), kVermelho, excluir, podeExcluir, std::nullopt, barra));
            h->addWidget(new DeliveryButtonWidget(QStringLiteral("EDITAR"), QColor(0xE3, 0xF2, 0xFD), kAzul, editar, podeEditar, std::nullopt, barra));
            if (nota)
                h->addWidget(new DeliveryButtonWidget(QStringLiteral("TRANSMITIR NOTA FISCAL"), QColor(0xE3, 0xF2, 0xFD), kAzul, transmitir,
                                                      podeTransmitir, std::nullopt, barra));
        } else {
            // Narrow windows gather the same three actions in a menu, with the same conditions as
            // the buttons.
            auto* mais = new QPushButton(QStringLiteral("MAIS OPÇÕES"), barra);
            mais->setObjectName(QStringLiteral("BtnMaisOpcoes"));
            // The flags are copies from the time of drawing; a changed permission reaches the menu
            // through the next redraw, which builds a new button.
            connect(mais, &QPushButton::clicked, mais, [mais, excluir, editar, transmitir, podeExcluir, podeEditar, podeTransmitir, nota] {
                QList<DefaultPopupMenuItem> itens;
                auto item = [](const QString& t, bool on, std::function<void()> f) {
                    DefaultPopupMenuItem i;
                    i.text = t;
                    i.enabled = on;
                    i.height = 48;
                    i.key = QStringLiteral("Menu ") + t;
                    // The handler detaches its own work, so the task returned here ends without
                    // waiting for the deletion, edit or transmission to finish.
                    i.onTap = [f]() -> QCoro::Task<QVariant> {
                        f();
                        co_return QVariant();
                    };
                    return i;
                };
                itens << item(QStringLiteral("EXCLUIR"), podeExcluir, excluir) << item(QStringLiteral("EDITAR"), podeEditar, editar);
                if (nota) itens << item(QStringLiteral("TRANSMITIR NOTA FISCAL"), podeTransmitir, transmitir);
                // The button and the list go in as parameters, not captures: a coroutine copies
                // its parameters into its frame, while captures would vanish with this temporary
                // lambda at the first suspension.
                detach([](QWidget* w, QList<DefaultPopupMenuItem> l) -> QCoro::Task<void> {
                    co_await showPopupMenu(w, l, QPoint(0, 0));
                }(mais, itens));
            });
            h->addWidget(mais);
        }
    }
    h->addStretch(1);
    // A pending cancellation request takes the place of the next-status button, but only on the
    // device that handles iFood.
    if (R::temPedidoCancelamento(*p) && desk_->isDispositivoIFood) {
        h->addWidget(new DeliveryButtonWidget(QStringLiteral("ACEITAR"), kAzul, Qt::white,
                                              rodar([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) {
                                                  return DeliveryPedidoAcoes::atuais().aceitarCancelamento(c, d, v);
                                              }),
                                              true, std::nullopt, barra));
        h->addWidget(new DeliveryButtonWidget(QStringLiteral("REJEITAR"), kVermelho, Qt::white,
                                              rodar([](QWidget* c, DeliveryController& d, std::shared_ptr<VendaStore> v) {
                                                  return DeliveryPedidoAcoes::atuais().rejeitarCancelamento(c, d, v);
                                              }),
                                              true, std::nullopt, barra));
    } else if (R::existeProximaAcao(*p)) {
        // Text and colour announce the status the order would move to, not its present one;
        // `false` asks for that status's own colour instead of the cancelled red.
        const auto proximo = R::proximoStatus(*p);
        auto* b = new DeliveryButtonWidget(
            R::descricaoProximoStatus(proximo), getStatusPrimaryColor(proximo, false), Qt::white,
            [ctx, desk, sel] { detach(DeliveryPedidoAcoes::proximoStatus(ctx, *desk, sel->pedido.peek())); }, true, 160, barra);
        b->setObjectName(QStringLiteral("btnProximoStatus"));
        h->addWidget(b);
    }
    // Relies on desenhar having given corpo_ a QVBoxLayout; with another layout type the cast
    // would give null.
    qobject_cast<QVBoxLayout*>(corpo_->layout())->addWidget(barra);
}
