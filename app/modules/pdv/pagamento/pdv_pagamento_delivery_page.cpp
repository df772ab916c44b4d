/*
 * Shows the delivery page of an order as a column of cards and passes each tap to the controller,
 * whose questions, menus and error dialogs it also provides. montar() builds the fixed frame once;
 * redesenhar() empties and refills the cards from the order's present state. A tap changes the
 * order, the change alters the text made by assinatura(), and the reaction on that text redraws
 * the cards, so the tap handlers need no redraw call. The change and card-brand fields stay
 * outside that cycle and keep what was typed until the controller reads them. The button and F9
 * both end in the controller's registrar().
 */
#include "modules/pdv/pagamento/pdv_pagamento_delivery_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/module/router.h"
#include "shared/utils/perform_action.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/input_validator.h"

namespace {

constexpr double kTrocoMaximoDelivery = 999'999'999'999.0;
const QColor kCorTextoPequenoDelivery(0x75, 0x75, 0x75);

// Empties a card before it is refilled; the card must already have a layout. Widgets nested inside
// a removed row go with their parent.
void esvaziarGrupoDelivery(QWidget* grupo)
{
    auto* l = grupo->layout();
    while (QLayoutItem* it = l->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            // A redraw can start inside the click of a button that is being removed here, so
            // deletion waits for the event loop: a direct delete would destroy the button while
            // its signal is still running. Hiding it first keeps the old row from showing beside
            // the new one until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt() passes ownership of the layout item to the caller, and deleting that item does
        // not delete its widget.
        delete it;
    }
}

QFrame* cartaoDelivery(const QString& nome)
{
    auto* f = new QFrame;
    f->setObjectName(nome);
    f->setAttribute(Qt::WA_StyledBackground);
    // The selector carries the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would also paint the labels inside as white rounded boxes. The name must therefore be usable
    // as a style sheet id, without spaces.
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 10px; }").arg(nome));
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(15, 10, 15, 12);
    l->setSpacing(4);
    return f;
}

// The object name comes from the text, so two buttons with the same text share it; the customer
// and fee groups rename their LIMPAR buttons to tell them apart.
QPushButton* botaoTituloDelivery(const QString& texto)
{
    auto* b = new QPushButton(texto);
    b->setObjectName(QStringLiteral("Btn ") + texto);
    b->setProperty("variant", "text");
    // A click does not take the focus away from the page or from the field being typed in, so key
    // presses such as F9 keep their route to the page.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* textoPequenoDelivery(const QString& texto)
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(kCorTextoPequenoDelivery.name()));
    return l;
}

QLabel* textoNormalDelivery(const QString& texto, bool negrito = false)
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size: 15px;%1").arg(negrito ? QStringLiteral(" font-weight: 600;") : QString()));
    return l;
}

// One option of a group: icon and text in the primary colour with a check mark when selected.
QPushButton* itemSelecionavelDelivery(AppIcons::Kind icone, const QString& texto, bool selecionado, std::function<void()> onTap)
{
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("opcao ") + texto);
    b->setProperty("selecionado", selecionado);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    // QPushButton works out its size from its own text and icon, and this one has neither; without
    // a minimum height the labels laid inside it would be squeezed.
    b->setMinimumHeight(44);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; text-align: left; }"
                                    " QPushButton:hover { background: %1; }")
                         .arg(AppTheme::primary().lighter(190).name()));
    const QColor cor = selecionado ? AppTheme::primary() : kCorTextoPequenoDelivery;
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(8, 4, 8, 4);
    l->setSpacing(12);
    auto* ic = new QLabel;
    AppIcons::setOn(ic, icone, cor, 22);
    // The labels cover the button, so they let the mouse through; otherwise a press on the icon or
    // text would not count as a direct press on the button.
    ic->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* tx = new QLabel(texto);
    tx->setAttribute(Qt::WA_TransparentForMouseEvents);
    tx->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;%2")
                          .arg(cor.name(), selecionado ? QStringLiteral(" font-weight: 600;") : QString()));
    l->addWidget(ic);
    l->addWidget(tx, 1);
    if (selecionado) {
        auto* ok = new QLabel;
        AppIcons::setOn(ok, AppIcons::Kind::check, cor, 22);
        ok->setObjectName(QStringLiteral("selecionado"));
        ok->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(ok);
    }
    // The closure owns the action, which therefore lives as long as the button. The action may
    // cause a redraw that removes this same button, which the deferred deletion in
    // esvaziarGrupoDelivery() allows for.
    QObject::connect(b, &QPushButton::clicked, b, [onTap = std::move(onTap)] { onTap(); });
    return b;
}

// Drops the result of registrar(), which neither confirmation path needs, and so gives both a void
// task to detach. The pointer is not owned.
QCoro::Task<void> registrarPedidoDelivery(PdvPagamentoDeliveryController* c)
{
    QCoro::Task<bool> registrando = c->registrar();
    co_await std::move(registrando);
}

QString descricaoTaxaDelivery(const VendaDeliveryTaxaEntregaStore& t)
{
    // Both values go into one arg() call, which replaces the places in a single pass: a fee name
    // that contains "%2" is shown as it is. A fee without a name leaves just the amount in
    // brackets.
    return QStringLiteral("%1 (%2)").arg(t.nome().value_or(QString()), DoubleExtension::money(t.valor()));
}

}  // namespace

PdvPagamentoDeliveryPage::PdvPagamentoDeliveryPage(IPagamentoHost& host, QWidget* parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("pdv_pagamento_delivery"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    // The controller comes first because montar() reads the order's payment data to fill its
    // fields, and the controller's constructor is what guarantees that those data exist.
    controller_ = std::make_unique<PdvPagamentoDeliveryController>(host_, *this);
    montar();
    reacao_ = std::make_unique<Reaction<QString>>([this] { return assinatura(); }, [this](const QString&) { redesenhar(); });
    // The first draw is made by hand; the later ones come from the reaction.
    redesenhar();
    // The page is drawn before the fees arrive. When they do, their count changes the signature
    // and the cards are redrawn.
    detach(controller_->buscarTaxas());
    QPointer<PdvPagamentoDeliveryPage> self(this);
    // The focus is requested once the constructor has returned and the event loop runs again. The
    // page needs it to receive F9 in keyPressEvent() before any field has been clicked.
    QTimer::singleShot(0, this, [self] {
        if (self) self->setFocus();
    });
}

// The reaction's functions read the controller and the cards, so it is dropped before any of those
// members is destroyed.
PdvPagamentoDeliveryPage::~PdvPagamentoDeliveryPage() { reacao_.reset(); }

// What the groups show, read through the observables so that any change redraws them.
QString PdvPagamentoDeliveryPage::assinatura() const
{
    auto v = host_.venda();
    const auto& d = controller_->delivery();
    const auto& p = controller_->pagamento();
    // Whatever a card shows has to take part in this text, or a change of it would not be drawn.
    // With a total of 150, nothing chosen and 2 registered fees the result is
    // "150.00|-1|-1|-1|-1|2", where -1 stands for a choice not yet made.
    QString s = QString::number(v->valorTotal(), 'f', 2);
    s += QLatin1Char('|') + QString::number(d.status() ? static_cast<int>(*d.status()) : -1);
    s += QLatin1Char('|') + QString::number(d.tipoEntrega() ? static_cast<int>(*d.tipoEntrega()) : -1);
    // The fee and the customer add their parts only when present. The change amount and the card
    // brand are left out, as their fields are not redrawn.
    if (const auto& t = d.taxaEntrega()) s += QLatin1Char('|') + t->nome().value_or(QString()) + QString::number(t->valor(), 'f', 2);
    if (const auto& c = v->cliente()) {
        s += QLatin1Char('|') + c->nome() + c->fone().value_or(QString());
        if (const auto& e = c->endereco()) s += e->enderecoCompleto();
    }
    s += QLatin1Char('|') + QString::number(p.momentoCobranca() ? static_cast<int>(*p.momentoCobranca()) : -1);
    s += QLatin1Char('|') + QString::number(p.formaPagamentoEntrega() ? static_cast<int>(*p.formaPagamentoEntrega()) : -1);
    // The count is enough: the fee card uses it for the required mark, the LIMPAR button and the
    // hint, and does not list the fees themselves.
    s += QLatin1Char('|') + QString::number(controller_->qtdTaxas());
    return s;
}

// Runs once, from the constructor. The cards get their content later from redesenhar(), except for
// the two input fields, which are created here.
void PdvPagamentoDeliveryPage::montar()
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    appBar_ = new AppBarWidget(QStringLiteral("Delivery"));
    raiz->addWidget(appBar_);
    connect(appBar_->backButton(), &QToolButton::clicked, this, [this] {
        // The host may have no router, in which case the back button does nothing.
        if (auto router = host_.router()) router->maybePop();
    });

    scroll_ = new QScrollArea;
    // The body follows the width of the scroll area, so the wrapped texts break at the page's
    // width.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget;
    corpo->setObjectName(QStringLiteral("corpo delivery"));
    auto* l = new QVBoxLayout(corpo);
    // The bottom margin keeps the last group clear of the floating button.
    l->setContentsMargins(15, 15, 15, 90);
    l->setSpacing(12);
    status_ = cartaoDelivery(QStringLiteral("grupoStatus"));
    tipo_ = cartaoDelivery(QStringLiteral("grupoTipoEntrega"));
    cliente_ = cartaoDelivery(QStringLiteral("grupoCliente"));
    taxa_ = cartaoDelivery(QStringLiteral("grupoTaxaEntrega"));
    momento_ = cartaoDelivery(QStringLiteral("grupoMomentoCobranca"));
    forma_ = cartaoDelivery(QStringLiteral("grupoFormaPagamento"));
    for (QWidget* g : {status_, tipo_, cliente_, taxa_, momento_}) l->addWidget(g);
    l->addWidget(forma_);
    l->addStretch();
    scroll_->setWidget(corpo);
    raiz->addWidget(scroll_, 1);

    // The payment-on-delivery group: its options are redrawn, its two fields live with the page.
    auto* lf = static_cast<QVBoxLayout*>(forma_->layout());
    // The options have a container of their own because emptying the whole card would also delete
    // the change and brand fields, and with them the typed text.
    opcoesForma_ = new QWidget;
    auto* lo = new QVBoxLayout(opcoesForma_);
    lo->setContentsMargins(0, 0, 0, 0);
    lo->setSpacing(4);
    lf->addWidget(opcoesForma_);

    form_ = new FormGroup(this);
    blocoTroco_ = new QWidget;
    auto* lt = new QVBoxLayout(blocoTroco_);
    lt->setContentsMargins(0, 6, 0, 0);
    lt->setSpacing(2);
    NumeroFormField::Options ot;
    ot.label = QStringLiteral("Troco para quanto?");
    ot.key = QStringLiteral("TextForm troco");
    ot.prefix = QStringLiteral("R$");
    // Digits and the comma are the characters allowed here; the currency mask then shapes what is
    // typed.
    ot.permitidos = QStringLiteral(",0123456789");
    ot.mascara = {utilvano::InputMasked::currency()};
    QList<utilvano::InputValidator::Rule> regras;
    // The single rule of the form: a change amount above this maximum is refused by
    // validarFormulario().
    regras << std::make_shared<utilvano::ValorMaximoValidator>(kTrocoMaximoDelivery);
    ot.validator = utilvano::InputValidator(regras, false);
    troco_ = new NumeroFormField(ot);
    // The field starts with the amount already in the order. From then on the typed text goes back
    // to the order when registrar() reads it, not at each key.
    troco_->setTextoSemEditar(DoubleExtension::moneyWithoutSymbol(controller_->pagamento().troco.peek()));
    // The change field is the one member of the form; the brand below has no rule and is read
    // directly.
    form_->add(troco_);
    lt->addWidget(troco_);
    dicaTroco_ = textoPequenoDelivery(QString());
    dicaTroco_->setObjectName(QStringLiteral("dica troco"));
    lt->addWidget(dicaTroco_);
    lf->addWidget(blocoTroco_);

    TextFormField::Options ob;
    ob.label = QStringLiteral("Bandeira");
    ob.key = QStringLiteral("TextForm bandeira");
    // An order without a brand starts with an empty field.
    ob.initialValue = controller_->pagamento().bandeiraCartao.peek().value_or(QString());
    bandeira_ = new TextFormField(ob);
    lf->addWidget(bandeira_);

    // "F9 - Confirmar pedido" floats at the bottom over a fade of the background.
    rodape_ = new QWidget(this);
    rodape_->setAttribute(Qt::WA_StyledBackground);
    const QColor fundo(AppTheme::kBackground);
    // The fade starts from the background colour with alpha 0, not from plain transparent, which
    // is black with alpha 0 and could tint the middle of the gradient.
    QColor transparente = fundo;
    transparente.setAlpha(0);
    rodape_->setStyleSheet(QStringLiteral("QWidget#rodape_delivery_fade { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                          " stop:0 %1, stop:0.45 %2, stop:1 %2); }")
                               .arg(transparente.name(QColor::HexArgb), fundo.name(QColor::HexArgb)));
    rodape_->setObjectName(QStringLiteral("rodape_delivery_fade"));
    auto* lr = new QHBoxLayout(rodape_);
    lr->setContentsMargins(15, 24, 15, 12);
    ButtonOptions oc;
    oc.key = QStringLiteral("Btn Confirmar pedido");
    confirmar_ = new ButtonWidget([this] { onConfirmarPressed(); },
                                  ShortcutText{QStringLiteral("Confirmar pedido"), QStringLiteral("F9")}.value(), oc);
    confirmar_->setObjectName(QStringLiteral("Btn Confirmar pedido"));
    confirmar_->setFocusPolicy(Qt::NoFocus);
    confirmar_->setMinimumHeight(48);
    confirmar_->setMaximumWidth(520);
    lr->addWidget(confirmar_);
    // The footer is a child of the page outside its layout, so it overlaps the scroll area and has
    // to lie above it.
    rodape_->raise();
}

void PdvPagamentoDeliveryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout places the footer, so each resize has to move it.
    posicionarRodape();
}

void PdvPagamentoDeliveryPage::posicionarRodape()
{
    // The footer keeps its preferred height and sits on the lower edge over the full width. On a
    // page 600 high with a hint of 80 it starts at y = 520.
    const int h = rodape_->sizeHint().height();
    rodape_->setGeometry(0, height() - h, width(), h);
    rodape_->raise();
}

bool PdvPagamentoDeliveryPage::eventFilter(QObject* watched, QEvent* event)
{
    // A press anywhere on the title row of the status, customer or fee group: the menus open there.
    if (event->type() == QEvent::MouseButtonPress) {
        // The event belongs to another widget, so its global point is converted to page
        // coordinates, the ones escolherStatus() expects.
        tapPosition_ = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        temTap_ = true;
    }
    // The press is only recorded; it goes on to the widget it was meant for, so the buttons still
    // click.
    return QWidget::eventFilter(watched, event);
}

namespace {

// The title row of a group: "* " before a required title, the group's buttons at the end.
QWidget* tituloGrupoDelivery(const QString& texto, bool obrigatorio, const QList<QPushButton*>& acoes)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("titulo ") + texto);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* t = new QLabel(obrigatorio ? QStringLiteral("* ") + texto : texto);
    t->setObjectName(QStringLiteral("titulo"));
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    l->addWidget(t, 1);
    for (auto* b : acoes) l->addWidget(b);
    w->setMinimumHeight(36);
    return w;
}

}  // namespace

// Rebuilds the status card. The label turns from SELECIONAR to ALTERAR once the order has a
// status.
void PdvPagamentoDeliveryPage::grupoStatus()
{
    esvaziarGrupoDelivery(status_);
    const auto& d = controller_->delivery();
    auto* botao = botaoTituloDelivery(d.status() ? QStringLiteral("ALTERAR") : QStringLiteral("SELECIONAR"));
    connect(botao, &QPushButton::clicked, this, [this, botao] {
        // The menu opens where the title row was pressed; with no press recorded yet it opens just
        // below the button's left edge.
        const QPoint pos = temTap_ ? tapPosition_ : botao->mapTo(this, QPoint(0, botao->height()));
        detach(controller_->alterarStatus(pos));
    });
    auto* titulo = tituloGrupoDelivery(QStringLiteral("Status"), true, {botao});
    titulo->installEventFilter(this);
    // The button needs the filter too: it takes the presses made on it, and those do not travel up
    // to the title row.
    botao->installEventFilter(this);
    status_->layout()->addWidget(titulo);
    auto* texto = textoNormalDelivery(QStringLiteral("Status do pedido: ") +
                              (d.status() ? EnumDeliveryHelper::descricao(*d.status()) : QString()));
    texto->setObjectName(QStringLiteral("status do pedido"));
    status_->layout()->addWidget(texto);
}

void PdvPagamentoDeliveryPage::grupoTipoEntrega()
{
    esvaziarGrupoDelivery(tipo_);
    // While the type is still unset neither option is marked, and podeFinalizar() refuses the
    // order.
    const auto tipo = controller_->delivery().tipoEntrega();
    tipo_->layout()->addWidget(tituloGrupoDelivery(QStringLiteral("Tipo de entrega"), true, {}));
    tipo_->layout()->addWidget(itemSelecionavelDelivery(AppIcons::Kind::deliveryDining, QStringLiteral("Entrega"),
                                                tipo == EnumDeliveryTipoEntrega::entregaNoEndereco,
                                                [this] { controller_->onEntregaPressed(); }));
    tipo_->layout()->addWidget(itemSelecionavelDelivery(AppIcons::Kind::storefront, QStringLiteral("Retirada"),
                                                tipo == EnumDeliveryTipoEntrega::retiradaNoLocal,
                                                [this] { detach(controller_->onRetiradaPressed()); }));
}

void PdvPagamentoDeliveryPage::grupoCliente()
{
    esvaziarGrupoDelivery(cliente_);
    const auto& c = host_.venda()->cliente();
    // A customer can exist with a blank name. It then counts as present for the ALTERAR label but
    // gets no LIMPAR button and shows no name, phone or address, in line with podeFinalizar(),
    // which refuses it.
    const bool temNome = c && !c->nome().trimmed().isEmpty();
    QList<QPushButton*> acoes;
    auto* selecionar = botaoTituloDelivery(c ? QStringLiteral("ALTERAR") : QStringLiteral("SELECIONAR"));
    connect(selecionar, &QPushButton::clicked, this, [this] { detach(controller_->selecionarCliente()); });
    acoes << selecionar;
    if (temNome) {
        auto* limpar = botaoTituloDelivery(QStringLiteral("LIMPAR"));
        limpar->setObjectName(QStringLiteral("Btn LIMPAR cliente"));
        connect(limpar, &QPushButton::clicked, this, [this] { controller_->limparCliente(); });
        acoes << limpar;
    }
    auto* titulo = tituloGrupoDelivery(QStringLiteral("Cliente"), true, acoes);
    titulo->installEventFilter(this);
    cliente_->layout()->addWidget(titulo);
    QString endereco;
    if (c && c->endereco()) endereco = c->endereco()->enderecoCompleto();
    if (temNome) {
        cliente_->layout()->addWidget(textoNormalDelivery(c->nome(), true));
        if (c->fone() && !c->fone()->trimmed().isEmpty()) cliente_->layout()->addWidget(textoNormalDelivery(*c->fone()));
    }
    // Without a usable name the hint is shown even when an address is stored, so the card does not
    // present an address that belongs to nobody.
    if (temNome && !endereco.trimmed().isEmpty()) cliente_->layout()->addWidget(textoNormalDelivery(endereco.trimmed()));
    else cliente_->layout()->addWidget(textoPequenoDelivery(QStringLiteral("Nenhum endereço informado")));
}

void PdvPagamentoDeliveryPage::grupoTaxaEntrega()
{
    esvaziarGrupoDelivery(taxa_);
    // A fee applies to delivery to the address alone. The card is emptied before the test, so
    // while hidden it holds no outdated row.
    taxa_->setVisible(controller_->entrega());
    if (!controller_->entrega()) return;
    const auto& t = controller_->delivery().taxaEntrega();
    QList<QPushButton*> acoes;
    auto* selecionar = botaoTituloDelivery(t ? QStringLiteral("ALTERAR") : QStringLiteral("SELECIONAR"));
    connect(selecionar, &QPushButton::clicked, this, [this] { detach(controller_->selecionarTaxa()); });
    acoes << selecionar;
    if (controller_->podeLimparTaxa()) {
        auto* limpar = botaoTituloDelivery(QStringLiteral("LIMPAR"));
        limpar->setObjectName(QStringLiteral("Btn LIMPAR taxa"));
        connect(limpar, &QPushButton::clicked, this, [this] { controller_->limparTaxa(); });
        acoes << limpar;
    }
    // The required mark appears from 2 registered fees on, the same limit at which podeFinalizar()
    // demands a choice.
    auto* titulo = tituloGrupoDelivery(QStringLiteral("Taxa de entrega"), controller_->taxaObrigatoria(), acoes);
    titulo->installEventFilter(this);
    taxa_->layout()->addWidget(titulo);
    QLabel* texto = nullptr;
    // The order's own fee comes first, even if no fee is registered any more. Without one, the
    // hint invites a choice when there is something to choose and otherwise says that there is
    // none.
    if (t) texto = textoNormalDelivery(descricaoTaxaDelivery(*t));
    else if (controller_->qtdTaxas() > 0) texto = textoPequenoDelivery(QStringLiteral("Selecione uma taxa de entrega"));
    else texto = textoPequenoDelivery(QStringLiteral("Nenhuma taxa de entrega informada"));
    texto->setObjectName(QStringLiteral("taxa"));
    taxa_->layout()->addWidget(texto);
}

void PdvPagamentoDeliveryPage::grupoMomentoCobranca()
{
    esvaziarGrupoDelivery(momento_);
    const auto m = controller_->pagamento().momentoCobranca();
    momento_->layout()->addWidget(tituloGrupoDelivery(QStringLiteral("Momento da cobrança"), true, {}));
    momento_->layout()->addWidget(
        itemSelecionavelDelivery(AppIcons::Kind::person, QStringLiteral("Cobrar na ") + controller_->textoTipo(),
                         m == EnumDeliveryMomentoCobranca::cobrancaNaEntrega,
                         [this] { controller_->setMomentoCobranca(EnumDeliveryMomentoCobranca::cobrancaNaEntrega); }));
    momento_->layout()->addWidget(
        itemSelecionavelDelivery(AppIcons::Kind::roomService, QStringLiteral("Cobrar antecipado"),
                         m == EnumDeliveryMomentoCobranca::cobrancaAntecipada,
                         [this] { controller_->setMomentoCobranca(EnumDeliveryMomentoCobranca::cobrancaAntecipada); }));
}

void PdvPagamentoDeliveryPage::grupoFormaPagamento()
{
    const bool visivel = controller_->pagamentoNaEntregaVisivel();
    // The visibility is set on every redraw, before the early return, so the card disappears as
    // soon as the type or the charging moment no longer calls for it.
    forma_->setVisible(visivel);
    esvaziarGrupoDelivery(opcoesForma_);
    if (!visivel) return;
    const auto f = controller_->pagamento().formaPagamentoEntrega();
    auto* lo = opcoesForma_->layout();
    lo->addWidget(tituloGrupoDelivery(QStringLiteral("Método de pagamento na ") + controller_->textoTipo(), true, {}));
    struct Opcao {
        AppIcons::Kind icone;
        const char* texto;
        EnumDeliveryFormaPagamentoEntrega forma;
    };
    // The table is built at compile time, which a QString member would not allow; the texts are
    // kept as UTF-8 and converted when the row is made, so "Cartão" keeps its accent.
    static constexpr Opcao kOpcoes[] = {
        {AppIcons::Kind::creditCard, "Cartão", EnumDeliveryFormaPagamentoEntrega::cartao},
        {AppIcons::Kind::payments, "Dinheiro", EnumDeliveryFormaPagamentoEntrega::dinheiro},
        {AppIcons::Kind::pix, "Pix", EnumDeliveryFormaPagamentoEntrega::pix},
    };
    for (const auto& o : kOpcoes) {
        const auto forma = o.forma;
        lo->addWidget(itemSelecionavelDelivery(o.icone, QString::fromUtf8(o.texto), f == forma,
                                       [this, forma] { controller_->setFormaPagamentoEntrega(forma); }));
    }
    // Cash shows the change block, card shows the brand field, Pix or no choice shows neither.
    // validarFormulario() relies on this visibility to know whether the change amount counts.
    blocoTroco_->setVisible(f == EnumDeliveryFormaPagamentoEntrega::dinheiro);
    bandeira_->setVisible(f == EnumDeliveryFormaPagamentoEntrega::cartao);
    // The hint repeats the order's total, so it is rewritten on each redraw; the total is part of
    // the signature for this purpose too.
    dicaTroco_->setText(QStringLiteral("O valor total do pedido é de ") + DoubleExtension::money(host_.venda()->valorTotal()) +
                        QStringLiteral(".\nDigite quanto o cliente irá pagar, em dinheiro, para que o entregador leve o troco."));
}

// All the cards are rebuilt for any change, because one choice affects several: the type alone
// decides the fee card, the payment card and the wording of the charging options. Pointers to the
// old rows must not be kept across this call.
void PdvPagamentoDeliveryPage::redesenhar()
{
    grupoStatus();
    grupoTipoEntrega();
    grupoCliente();
    grupoTaxaEntrega();
    grupoMomentoCobranca();
    grupoFormaPagamento();
}

// The button's path checks the form first, so an excessive change amount is reported before a
// missing customer or type. registrar() then makes its own checks, the form included.
void PdvPagamentoDeliveryPage::onConfirmarPressed()
{
    // A refused start drops the press before anything is checked or shown.
    if (!PerformAction::tryStart()) return;
    if (!validarFormulario()) return;
    detach(registrarPedidoDelivery(controller_.get()));
}

void PdvPagamentoDeliveryPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_F9) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted before the checks, so that F9 does not travel on to a parent widget even when it is
    // ignored here.
    event->accept();
    // A held key sends repeated events, and only the first may register the order. While a
    // registration runs, the key does nothing.
    if (event->isAutoRepeat() || controller_->registrando()) return;
    try {
        // The F9 path looks for missing data before the form, the reverse of the button.
        // registrar() repeats this check, since the button reaches it without passing here.
        controller_->podeFinalizar();
    } catch (...) {
        detach(showError(std::current_exception()));
        return;
    }
    detach(registrarPedidoDelivery(controller_.get()));
}

// ---- IPagamentoDeliveryUi ----

QCoro::Task<std::optional<EnumDeliveryPedidoStatus>> PdvPagamentoDeliveryPage::escolherStatus(
    QPoint posicao, std::vector<EnumDeliveryPedidoStatus> opcoes)
{
    QList<DefaultPopupMenuItem> itens;
    for (const auto s : opcoes) {
        DefaultPopupMenuItem item;
        item.text = EnumDeliveryHelper::descricao(s);
        item.key = QStringLiteral("status ") + item.text;
        // The chosen status travels through the menu as its integer value inside a QVariant, the
        // menu's common result type, and is turned back into the enum below.
        item.onTap = [s]() -> QCoro::Task<QVariant> { co_return QVariant(static_cast<int>(s)); };
        itens.append(item);
    }
    QCoro::Task<QVariant> menu = showPopupMenu(this, std::move(itens), posicao);
    const QVariant r = co_await std::move(menu);
    // A menu closed without a choice gives an invalid or null value. It is tested before toInt(),
    // which would turn it into 0 and could pass for a real status.
    if (!r.isValid() || r.isNull()) co_return std::nullopt;
    co_return EnumDeliveryHelper::getByValue<EnumDeliveryPedidoStatus>(r.toInt());
}

QCoro::Task<bool> PdvPagamentoDeliveryPage::confirmarRemocaoTaxa()
{
    // The texts are named locals, so they live in the coroutine's frame for as long as the dialog
    // is open.
    const QString semTitulo;
    const QString texto = QStringLiteral("Ao fazer isso o sistema irá remover a taxa de entrega.");
    const QString botao = QStringLiteral("CONFIRMAR");
    const bool confirmou = co_await ConfirmDialog::confirm(this, semTitulo, texto, botao);
    co_return confirmou;
}

bool PdvPagamentoDeliveryPage::validarFormulario()
{
    // Only the change field has a rule, and only while it is shown.
    if (!blocoTroco_->isVisibleTo(this) || !forma_->isVisibleTo(this)) return true;
    // Visibility is tested relative to the page, so the answer does not depend on whether the page
    // itself is on screen. The form is saved only after the value has passed.
    const bool ok = troco_->validate();
    if (ok) form_->save();
    return ok;
}

// Returns the text as typed; trimming, the empty case and the conversion to a number are left to
// registrar().
QString PdvPagamentoDeliveryPage::textoTroco() const { return troco_->text(); }

QString PdvPagamentoDeliveryPage::textoBandeira() const { return bandeira_->text(); }

// The exception pointer is taken by value: its copy in the coroutine's frame keeps the exception
// alive after the caller's catch block has ended and while the dialog is still open.
QCoro::Task<void> PdvPagamentoDeliveryPage::showError(std::exception_ptr error)
{
    co_await ErrorDialog::show(this, error);
}
