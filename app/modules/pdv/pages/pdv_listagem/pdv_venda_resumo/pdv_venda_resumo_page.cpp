/*
 * Shows the summary of one saved sale and answers the controller's questions with dialogs. The
 * constructor builds the bar, the body, two copies of the side menu and the loading cover, then
 * ties two reactions to the controller's observables. The first show schedules abrir(), which
 * loads the sale; the observables that change then make redesenhar() throw the body away and build
 * it again from the controller's current values. The item list is drawn in batches, so
 * listaItens() leaves the remaining items and their owner widget in members that
 * desenharMaisItens() consumes as the user scrolls.
 */
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_page.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/pdv/components/confirmacoes_nota_dialogs.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/components/menu_lateral_resumo_venda.h"
#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/components/widgets/basic_widgets.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Width in pixels of both the fixed panel and the drawer; the drawer's x is the page width minus
// this, so a page 400 wide puts it at 120.
constexpr int kLarguraMenu = 280;
const char* kVermelho = "#d32f2f";

QString moeda(double v) { return DoubleExtension::money(v); }

// The flags add up into one style sheet: negrito with vermelho gives "font-weight: 700;color:
// #d32f2f;". Word wrap starts on, so a caller that needs a single line has to turn it off
// afterwards.
QLabel* rotulo(const QString& texto, QWidget* parent, bool negrito = false, bool riscado = false, bool vermelho = false)
{
    auto* l = new QLabel(texto, parent);
    QString css;
    if (negrito) css += QStringLiteral("font-weight: 700;");
    if (riscado) css += QStringLiteral("text-decoration: line-through;");
    if (vermelho) css += QStringLiteral("color: %1;").arg(QLatin1String(kVermelho));
    if (!css.isEmpty()) l->setStyleSheet(css);
    l->setWordWrap(true);
    return l;
}

// The parent may be null: cardCliente() creates its card without one, and the layout it is added
// to later gives it a parent.
QFrame* card(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// Text made of spaces counts as missing, so "  " gives false just like an absent value.
bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }

// One payment: its form and instalments at the left, the value at the right.
QWidget* resumoFormaPagamento(const VendaFormaPagamentoDto& p, bool riscar, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("forma pagamento"));
    auto* linha = new QHBoxLayout(w);
    linha->setContentsMargins(0, 0, 0, 0);
    const bool deletado = p.base.dataHoraDeletado.has_value();
    // With riscar, a deletion date alone strikes the payment. Without it the payment must also
    // have been cancelled by the user, so one that merely carries a deletion date stays plain.
    const bool riscado = riscar ? deletado : (deletado && p.pagamentoCanceladoPeloUsuario);
    auto* col = new QVBoxLayout;
    // A payment saved without a form is shown as dinheiro.
    col->addWidget(rotulo(FormaPagamento::descricao(p.formaPagamento.value_or(EnumFormaPagamento::dinheiro)) + QStringLiteral(":"), w,
                          false, riscado, riscado));
    const QString parcelas = p.infoParcelaPOS();
    if (!parcelas.isEmpty()) col->addWidget(rotulo(parcelas, w, false, riscado, riscado));
    linha->addLayout(col, 1);
    auto* valor = rotulo(moeda(p.valor), w, false, riscado, riscado);
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linha->addWidget(valor);
    // Keeps the outcome readable on the row itself; the labels carry it only as style text.
    w->setProperty("riscado", riscado);
    return w;
}

// A card that starts collapsed and opens on a tap or Space/Return.
QWidget* tile(QWidget* cabeca, QWidget* corpo, const QString& nome)
{
    // The head and the body arrive without a parent and are handed over through the options. The
    // frame is also parentless until the caller puts it in a layout.
    ExpansionTileDefault::Options o;
    o.title = cabeca;
    o.children = {corpo};
    o.key = nome;
    auto* moldura = new QFrame;
    moldura->setFrameShape(QFrame::StyledPanel);
    auto* l = new QVBoxLayout(moldura);
    l->setContentsMargins(4, 4, 4, 4);
    auto* t = new ExpansionTileDefault(o, moldura);
    t->setObjectName(nome);
    l->addWidget(t);
    return moldura;
}

}  // namespace

// The widgets come before the reactions because the reactions' effects write to them. The calls at
// the end draw the first body and place the menus without waiting for a change in the controller.
PdvVendaResumoPage::PdvVendaResumoPage(std::shared_ptr<PdvVendaResumoController> controller, Ambiente ambiente, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("pdv venda resumo"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("app bar"));
    auto* linhaBarra = new QHBoxLayout(barra);
    linhaBarra->setContentsMargins(16, 8, 8, 8);
    titulo_ = new QLabel(barra);
    titulo_->setObjectName(QStringLiteral("titulo resumo"));
    titulo_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    linhaBarra->addWidget(titulo_, 1);
    botaoMenu_ = new QToolButton(barra);
    botaoMenu_->setObjectName(QStringLiteral("btn abrir menu"));
    botaoMenu_->setText(QStringLiteral("☰"));
    botaoMenu_->setToolTip(QStringLiteral("Menu"));
    botaoMenu_->setAutoRaise(true);
    connect(botaoMenu_, &QToolButton::clicked, this, [this] { abrirDrawer(); });
    linhaBarra->addWidget(botaoMenu_);
    col->addWidget(barra);

    auto* meio = new QHBoxLayout;
    meio->setContentsMargins(0, 0, 0, 0);
    meio->setSpacing(0);
    corpo_ = new QWidget(this);
    corpoLayout_ = new QVBoxLayout(corpo_);
    corpoLayout_->setContentsMargins(0, 0, 0, 0);
    meio->addWidget(corpo_, 1);
    painel_ = new MenuLateraResumoVendaSelecionadaWidget(controller_, false, this, this);
    painel_->setFixedWidth(kLarguraMenu);
    meio->addWidget(painel_);
    col->addLayout(meio, 1);

    // The drawer is a child of the page but belongs to no layout, so it can lie over the body. Its
    // geometry therefore has to be set by hand, in abrirDrawer() and posicionarMenu().
    drawer_ = new MenuLateraResumoVendaSelecionadaWidget(controller_, true, this, this);
    drawer_->setFixedWidth(kLarguraMenu);
    drawer_->hide();

    // An idle cover exists from the start because posicionarMenu() and abrirDrawer() use load_
    // without checking it for null.
    load_ = new LoadWidget(false, LoadingStore::mensagemPadrao(), false, this);
    // The first function joins the busy flag and the message into one string, so a change in
    // either replaces the cover: busy with "Salvando" reads as "1Salvando".
    carregandoReacao_ = std::make_unique<Reaction<QString>>(
        [this] { return QString::number(controller_->loading.isLoading()) + controller_->loading.message(); },
        [this](const QString&) {
            const bool ocupado = controller_->loading.isLoading.peek();
            // Flag and message are given at construction, so a change means a new cover. It is
            // outside the layouts too, hence the explicit geometry, and it is raised when busy to
            // lie above an open drawer.
            delete load_;
            load_ = new LoadWidget(ocupado, controller_->loading.message.peek(), false, this);
            load_->setGeometry(rect());
            if (ocupado) {
                load_->show();
                load_->raise();
            }
        });
    // The string built here decides when the body is redrawn. A new value shown in a card needs to
    // be part of it, or to come with a new versao, for its change to reach the screen.
    reacao_ = std::make_unique<Reaction<QString>>(
        [this] {
            // Everything the body shows; a change draws it again.
            const VendaDto& v = controller_->venda();
            QString s = v.base.id.value_or(QString()) + QString::number(v.versao) + QString::number(v.vendaCancelada.value_or(false)) +
                        (v.cliente ? v.cliente->nomeCliente + v.cliente->cpfCliente.value_or(QString()) + v.cliente->cnpjCliente.value_or(QString())
                                   : QString()) +
                        v.idNotaFiscal.value_or(QString());
            // Both notes are read even when empty, so that the arrival of either one is noticed. A
            // missing situacao counts as naoEnviada, so going from one to the other does not alter
            // the string.
            for (const auto* n : {&controller_->notaFiscal(), &controller_->notaFiscalSubstituta()})
                if (*n) s += (*n)->base.id.value_or(QString()) + QString::number(int((*n)->situacao.value_or(EnumSituacaoNotaFiscal::naoEnviada)));
            return s;
        },
        [this](const QString&) { redesenhar(); });
    redesenhar();
    posicionarMenu();
}

PdvVendaResumoPage::~PdvVendaResumoPage()
{
    // The effects capture this and write to members such as the pending items. The controller is
    // shared and may outlive the page, so the reactions end before any member is destroyed.
    reacao_.reset();
    carregandoReacao_.reset();
}

// A square page counts as portrait: 800 by 800 gives false.
bool PdvVendaResumoPage::paisagem() const { return width() > height(); }

// A value in podeExibirMenu overrides the orientation; without one the fixed panel belongs to
// landscape.
bool PdvVendaResumoPage::menuLateralVisivel() const
{
    if (amb_.podeExibirMenu) return *amb_.podeExibirMenu;
    return paisagem();
}

// Without podeExibirMenu this is the opposite of menuLateralVisivel(), so exactly one way to the
// menu exists. With it both return the same value: true gives the panel and the button, false
// gives neither.
bool PdvVendaResumoPage::temDrawer() const
{
    if (amb_.podeExibirMenu) return *amb_.podeExibirMenu;
    return !paisagem();
}

// Does nothing when the page has no drawer. The geometry is set on each opening because the page
// may have been resized while the drawer was hidden.
void PdvVendaResumoPage::abrirDrawer()
{
    if (!temDrawer()) return;
    drawer_->setGeometry(width() - kLarguraMenu, 0, kLarguraMenu, height());
    drawer_->show();
    drawer_->raise();
    // Raising the drawer put it above a cover in use; the cover goes back on top so the menu stays
    // blocked while something is loading.
    if (load_->isShown()) load_->raise();
    // The keyboard focus moves into the menu, to the next widget in the focus chain when there is
    // one; fecharDrawer() gives it back to the menu button.
    drawer_->setFocus();
    if (QWidget* primeiro = drawer_->nextInFocusChain()) primeiro->setFocus();
}

void PdvVendaResumoPage::fecharDrawer()
{
    drawer_->hide();
    botaoMenu_->setFocus();
}

// Brings the panel, the button, the drawer and the cover in line with the current size. It runs at
// construction and on every resize.
void PdvVendaResumoPage::posicionarMenu()
{
    painel_->setVisible(menuLateralVisivel());
    botaoMenu_->setVisible(temDrawer());
    // A drawer left open is closed when the page turns to a shape that has none; otherwise it
    // would stay over the body beside the fixed panel.
    if (!temDrawer()) drawer_->hide();
    if (drawer_->isVisible()) drawer_->setGeometry(width() - kLarguraMenu, 0, kLarguraMenu, height());
    load_->setGeometry(rect());
}

void PdvVendaResumoPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again each time the page is hidden and shown, so aberta_ limits the load to
    // the first. With carregarAoMostrar off the page does not load by itself.
    if (aberta_ || !amb_.carregarAoMostrar) return;
    aberta_ = true;
    QPointer<PdvVendaResumoPage> self = this;
    // The load starts from the event loop, after this show event has been handled. The guarded
    // pointer covers a page destroyed in between.
    QTimer::singleShot(0, this, [self] {
        if (self) detach(self->abrir());
    });
}

void PdvVendaResumoPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    posicionarMenu();
    // Only a change of orientation needs another arrangement of columns; other sizes are left to
    // the layouts. Going from 900x600 to 700x600 keeps the body, going on to 500x600 draws it
    // again.
    if (desenhada_ && paisagem() != paisagemDesenhada_) redesenhar();
}

// Loads the sale first and then completes its customer from the registry, which needs the loaded
// sale. A failure in either is shown, and closing that dialog closes the page through amb_.fechar.
QCoro::Task<void> PdvVendaResumoPage::abrir()
{
    QPointer<PdvVendaResumoPage> self = this;
    // This copy keeps the controller alive across the suspension, so the step after the load still
    // works if the page is destroyed meanwhile.
    auto controller = controller_;
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block.
    std::exception_ptr erro;
    try {
        auto carga = controller->load(amb_.idVenda);
        co_await std::move(carga);
        controller->carregarClienteDoCadastro();
    } catch (...) {
        erro = std::current_exception();
    }
    // If the page is gone there is no parent for a dialog, so the failure ends here.
    if (!erro || !self) co_return;
    auto d = ErrorDialog::show(self, erro);
    co_await std::move(d);
    if (self && self->amb_.fechar) self->amb_.fechar();
}

// ---- drawing ----

void PdvVendaResumoPage::redesenhar()
{
    // Rebuilds the title and the whole body; nothing of the old body is reused, so expanded cards
    // return collapsed and scrolling returns to the top.
    const VendaDto& v = controller_->venda.peek();
    QString titulo = QStringLiteral("Negociação Nº ") + v.codigoVendaDisplay();
    const QString tipo = v.tipoVendaDisplay();
    if (!tipo.isEmpty()) titulo += QLatin1Char(' ') + tipo;
    titulo_->setText(titulo);

    // Has to be read before the old content goes away. If the focus was inside the body, the new
    // content receives it at the end; otherwise it is left where it is.
    QWidget* foco = focusWidget();
    const bool focoNoCorpo = foco && corpo_->isAncestorOf(foco);
    while (QLayoutItem* item = corpoLayout_->takeAt(0)) {
        // Hiding takes effect at once, so old and new content do not show together. Deletion waits
        // for the event loop because the redraw may have been started by a widget inside this very
        // content. The layout item is separate from its widget and is deleted by hand.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    desenhada_ = true;
    paisagemDesenhada_ = paisagem();

    // Returns a vertically scrolling area and the layout inside it, to which the caller adds
    // widgets. With no horizontal bar and a resizable inner widget, long texts wrap to the
    // column's width.
    auto coluna = [](QWidget* dono) {
        auto* area = new QScrollArea(dono);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* dentro = new QWidget(area);
        auto* l = new QVBoxLayout(dentro);
        l->setContentsMargins(12, 12, 12, 12);
        l->setSpacing(10);
        area->setWidget(dentro);
        return std::make_pair(area, l);
    };
    // Fills a column in fixed order: the cancelled badge, customer, note, replacement note,
    // totals, items if asked for, and the observation. The final stretch keeps them packed at the
    // top.
    auto cards = [this](QWidget* dono, QVBoxLayout* l, bool comItens) {
        if (controller_->venda.peek().vendaCancelada.value_or(false)) {
            auto* badge = rotulo(QStringLiteral("Cancelada"), dono, true, false, true);
            badge->setObjectName(QStringLiteral("badge cancelada"));
            l->addWidget(badge);
        }
        // A card builder returns null when it has nothing to show, and that card is skipped. The
        // others come without a parent and get one from the layout.
        for (QWidget* w : {cardCliente(), cardNota(false), cardNota(true), cardTotais()})
            if (w) l->addWidget(w);
        // dono is the inner widget of a QScrollArea: its parent is the viewport and the viewport's
        // parent is the area, hence the two steps up.
        if (comItens) l->addWidget(listaItens(qobject_cast<QScrollArea*>(dono->parentWidget() ? dono->parentWidget()->parentWidget() : nullptr)));
        if (QWidget* obs = cardObservacao()) l->addWidget(obs);
        l->addStretch();
    };
    auto* conteudo = new QWidget(corpo_);
    auto* linha = new QHBoxLayout(conteudo);
    linha->setContentsMargins(0, 0, 0, 0);
    // Landscape puts the items at the left and the cards at the right in equal halves, each with
    // its own scrolling. Portrait uses one column with the items between the totals and the
    // observation.
    if (paisagem()) {
        auto [esquerda, le] = coluna(conteudo);
        esquerda->setObjectName(QStringLiteral("coluna itens"));
        le->addWidget(listaItens(esquerda));
        le->addStretch();
        auto [direita, ld] = coluna(conteudo);
        direita->setObjectName(QStringLiteral("coluna cards"));
        cards(direita->widget(), ld, false);
        linha->addWidget(esquerda, 1);
        linha->addWidget(direita, 1);
    } else {
        auto [unica, lu] = coluna(conteudo);
        unica->setObjectName(QStringLiteral("coluna unica"));
        cards(unica->widget(), lu, true);
        linha->addWidget(unica, 1);
    }
    corpoLayout_->addWidget(conteudo);
    if (focoNoCorpo) conteudo->setFocus();
}

// Returns null when the sale has neither a customer name nor a document for the note. With only
// the document, the card is titled "Cliente sem cadastro" and shows it as "CPF/CNPJ: ".
QWidget* PdvVendaResumoPage::cardCliente()
{
    const VendaDto& v = controller_->venda.peek();
    const bool temNome = v.cliente && !v.cliente->nomeCliente.isEmpty();
    if (!temNome && !preenchido(v.cpfCnpjNotaFiscal)) return nullptr;
    auto* f = card(nullptr);
    f->setObjectName(QStringLiteral("card cliente"));
    auto* l = new QVBoxLayout(f);
    l->addWidget(rotulo(temNome ? v.cliente->nomeCliente : QStringLiteral("Cliente sem cadastro"), f, true));
    QString doc;
    // The first filled document wins: the customer's CPF, then the CNPJ, then the one typed for
    // the note.
    if (v.cliente && v.cliente->cpfCliente && !v.cliente->cpfCliente->isEmpty()) doc = QStringLiteral("CPF: ") + *v.cliente->cpfCliente;
    else if (v.cliente && v.cliente->cnpjCliente && !v.cliente->cnpjCliente->isEmpty())
        doc = QStringLiteral("CNPJ: ") + *v.cliente->cnpjCliente;
    else if (v.cpfCnpjNotaFiscal && !v.cpfCnpjNotaFiscal->isEmpty()) doc = QStringLiteral("CPF/CNPJ: ") + *v.cpfCnpjNotaFiscal;
    if (!doc.isEmpty()) l->addWidget(rotulo(doc, f));
    return f;
}

// Splits the key into groups of four for reading. mid() stops at the end of the text, so the last
// group may be shorter: "1234567890" becomes "1234 5678 90", and an empty key stays empty.
QString PdvVendaResumoPage::chaveEmGrupos(const QString& chave)
{
    QStringList grupos;
    for (int i = 0; i < chave.size(); i += 4) grupos << chave.mid(i, 4);
    return grupos.join(QLatin1Char(' '));
}

// One builder serves the sale's note and the one that replaces it; the flag picks the observable,
// the cancelled test, the model text and the object name. Without a note it returns null.
// Cancellation strikes the label and the number in red but leaves the access key plain.
QWidget* PdvVendaResumoPage::cardNota(bool substituta)
{
    const std::optional<NotaFiscalDto>& nota = substituta ? controller_->notaFiscalSubstituta.peek() : controller_->notaFiscal.peek();
    if (!nota) return nullptr;
    const bool cancelada = substituta ? controller_->notaFiscalSubstitutaCancelada() : controller_->notaFiscalCancelada();
    auto* cabeca = new QWidget;
    auto* linha = new QHBoxLayout(cabeca);
    linha->setContentsMargins(0, 0, 0, 0);
    const QString modelo = substituta ? QStringLiteral("NF-e") : controller_->modeloNotaFiscalDisplay();
    auto* nome = rotulo(modelo + QStringLiteral(" Núm/Série"), cabeca, false, cancelada, cancelada);
    nome->setWordWrap(false);
    auto* titulo = new QVBoxLayout;
    titulo->setSpacing(4);
    titulo->addWidget(nome);
    // Only the replacement note can carry this badge; its tooltip points to the menu entry that
    // queries the batch.
    if (substituta && controller_->notaFiscalSubstitutaLoteEmProcessamento()) {
        auto* badge = rotulo(QStringLiteral("Lote em processamento"), cabeca);
        badge->setObjectName(QStringLiteral("badge lote em processamento"));
        badge->setStyleSheet(QStringLiteral("background: #fff3e0; color: #e65100; border-radius: 8px; padding: 2px 8px;"));
        badge->setToolTip(QStringLiteral("Use a opção \"Consultar Lote NF-e\" no menu lateral."));
        badge->setWordWrap(false);
        titulo->addWidget(badge, 0, Qt::AlignLeft);
    }
    linha->addLayout(titulo);
    linha->addStretch();
    auto* numero = rotulo(QString::number(nota->numero) + QLatin1Char('/') + QString::number(nota->serie), cabeca, true, cancelada, cancelada);
    numero->setObjectName(QStringLiteral("numero serie"));
    numero->setWordWrap(false);
    linha->addWidget(numero);
    auto* corpo = new QWidget;
    auto* l = new QVBoxLayout(corpo);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(rotulo(QStringLiteral("Chave de acesso:"), corpo));
    auto* chave = rotulo(chaveEmGrupos(nota->chaveAcesso), corpo, true);
    chave->setObjectName(QStringLiteral("chave acesso"));
    chave->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->addWidget(chave);
    return tile(cabeca, corpo, substituta ? QStringLiteral("card nota substituta") : QStringLiteral("card nota"));
}

// The head shows the total and the counts, so they remain readable while the card is collapsed;
// the body explains how the total is made up and paid. Lines whose value is zero are mostly left
// out, but "Valor venda:" and "Total pago:" are always there.
QWidget* PdvVendaResumoPage::cardTotais()
{
    const VendaDto& v = controller_->venda.peek();
    auto* cabeca = new QWidget;
    auto* linha = new QHBoxLayout(cabeca);
    linha->setContentsMargins(0, 0, 0, 0);
    auto* col = new QVBoxLayout;
    col->addWidget(rotulo(QStringLiteral("Total"), cabeca, true));
    const int itens = controller_->qtdItens();
    if (itens > 0) col->addWidget(rotulo(QStringLiteral("Itens: ") + QString::number(itens), cabeca));
    if (!v.recebimentosPagamentos.empty())
        col->addWidget(rotulo(QStringLiteral("Recebimentos: ") + QString::number(v.recebimentosPagamentos.size()), cabeca));
    linha->addLayout(col, 1);
    auto* total = rotulo(moeda(v.valorTotal), cabeca, true);
    total->setObjectName(QStringLiteral("valor total"));
    total->setWordWrap(false);
    linha->addWidget(total, 0, Qt::AlignRight | Qt::AlignVCenter);

    auto* corpo = new QWidget;
    corpo->setObjectName(QStringLiteral("linhas totais"));
    auto* l = new QVBoxLayout(corpo);
    l->setContentsMargins(0, 0, 0, 0);
    // Adds one row with label and value to the body. The row's object name is the label itself, so
    // changing a label also changes the name it is found by.
    auto valor = [corpo, l](const QString& label, const QString& texto, bool vermelho = false) {
        auto* w = new QWidget(corpo);
        w->setObjectName(label);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(rotulo(label, w), 1);
        auto* t = rotulo(texto, w, false, false, vermelho);
        t->setAlignment(Qt::AlignRight);
        t->setWordWrap(false);
        h->addWidget(t);
        l->addWidget(w);
    };
    auto divisor = [corpo, l] {
        auto* d = new QFrame(corpo);
        d->setFrameShape(QFrame::HLine);
        l->addWidget(d);
    };
    const double descItens = v.valorTotalDescontoReaisItens.value_or(0);
    const double complementos = v.valorTotalComplementosItens.value_or(0);
    const double taxas = v.valorTotalTaxasServico.value_or(0);
    const std::optional<VendaDeliveryTaxaEntrega> entrega = v.delivery ? v.delivery->taxaEntrega : std::nullopt;
    // The gross value of the items appears when another line alters it: a discount, a delivery fee
    // or a service fee. For items of 100,00 with no discount or fee it is left out; with an item
    // discount of 10,00 both lines show. A delivery fee counts by being present, even at zero.
    if ((v.valorTotalBrutoItens > 0 && (descItens > 0 || v.descontoReais > 0)) || entrega || taxas > 0)
        valor(QStringLiteral("Valor itens:"), moeda(v.valorTotalBrutoItens));
    if (complementos > 0) valor(QStringLiteral("Valor complementos:"), moeda(complementos));
    // Discounts are stored as positive amounts; the minus sign is added for display, as in the
    // next line.
    if (descItens > 0) valor(QStringLiteral("Desconto itens venda:"), QStringLiteral("-") + moeda(descItens), true);
    if (v.descontoReais > 0) valor(QStringLiteral("Desconto venda:"), QStringLiteral("-") + moeda(v.descontoReais), true);
    if (taxas > 0) valor(QStringLiteral("Taxas de serviço:"), moeda(taxas));
    if (entrega) valor(QStringLiteral("Taxa de entrega:"), moeda(entrega->valor));
    valor(QStringLiteral("Valor venda:"), moeda(v.valorTotalLiquido));
    if (v.valorTotalLiquidoRecebimentos > 0) valor(QStringLiteral("Valor recebimentos:"), moeda(v.valorTotalLiquidoRecebimentos));
    // The sum is worth a line only when both parts exist. A sale of 80,00 with receipts of 20,00
    // shows three lines; without receipts "Valor venda:" stands alone.
    if (v.valorTotalLiquido > 0 && v.valorTotalLiquidoRecebimentos > 0) valor(QStringLiteral("Valor total:"), moeda(v.valorTotal));
    divisor();
    if (v.pagamento.formasPagamento.isEmpty()) {
        l->addWidget(rotulo(QStringLiteral("Nenhuma forma de pagamento."), corpo));
    } else {
        // Struck unless the sale is cancelled with its row deleted: then only what the operator cancelled.
        const bool riscar = !(v.vendaCancelada.value_or(false) && v.base.dataHoraDeletado.has_value());
        for (const VendaFormaPagamentoDto& p : v.pagamento.formasPagamento) l->addWidget(resumoFormaPagamento(p, riscar, corpo));
    }
    divisor();
    valor(QStringLiteral("Total pago:"), moeda(v.valorPago));
    if (v.valorTroco > 0) valor(QStringLiteral("Troco:"), moeda(v.valorTroco));
    return tile(cabeca, corpo, QStringLiteral("card totais"));
}

// Builds the list and draws its first batch. It resets the members that hold the pending items and
// their owner, so they belong to the latest list and redesenhar() calls this once per drawing.
QWidget* PdvVendaResumoPage::listaItens(QScrollArea* area)
{
    const VendaDto& v = controller_->venda.peek();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("lista itens"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    if (v.numeroAtendimento)
        l->addWidget(rotulo(QStringLiteral("Número de atendimento: ") + QString::number(*v.numeroAtendimento), w, true));
    for (const RecebimentoPagamentoDto& r : v.recebimentosPagamentos) {
        std::unique_ptr<RecebimentoPagamentoStore> store = RecebimentoPagamentoStoreFactory::fromDto(r);
        auto* rw = new RecebimentoPagamentoWidget(*store, true, w);
        rw->setObjectName(QStringLiteral("recebimento"));
        l->addWidget(rw);
    }
    // The items as stores, with their compositions linked; a composition is drawn once.
    itensStore_ = VendaStoreFactory::fromDto(v);
    itensPendentes_.clear();
    std::vector<const void*> desenhadas;
    for (const VendaItemPtr& item : itensStore_->listaItens()) {
        if (item->composicao) {
            // Items of one composition share the same object, so its address identifies it. For A,
            // B and C, where B and C share a composition, A and B are kept and C is skipped.
            const void* chave = item->composicao.get();
            if (std::find(desenhadas.begin(), desenhadas.end(), chave) != desenhadas.end()) continue;
            desenhadas.push_back(chave);
        }
        itensPendentes_.push_back(item);
    }
    // Reversed so that pop_back() hands the items out in the sale's order without shifting the
    // rest: A, B, C is stored as C, B, A and A leaves first.
    std::reverse(itensPendentes_.begin(), itensPendentes_.end());
    // Must be set before the first batch, since desenharMaisItens() adds to this widget's layout.
    itensDono_ = w;
    desenharMaisItens();
    // A long sale draws its lines as they come into view.
    if (area)
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, w, [this, area](int valor) {
            if (valor >= area->verticalScrollBar()->maximum() - 200) desenharMaisItens();
        });
    return w;
}

// Moves up to kItensPorVez items from the pending ones to the end of the list. It does nothing
// without an owner widget or when no item is left, so repeated scroll signals cost little.
void PdvVendaResumoPage::desenharMaisItens()
{
    auto* lista = itensDono_ ? qobject_cast<QVBoxLayout*>(itensDono_->layout()) : nullptr;
    if (!lista) return;
    // The operator's name is asked for only when the sale is an atendimento, and the choice holds
    // for the whole batch.
    const bool atendimento = controller_->venda.peek().isAtendimento();
    for (int n = 0; n < kItensPorVez && !itensPendentes_.empty(); ++n) {
        ResumoItemWidget::Opcoes o;
        o.exibirOperador = atendimento;
        auto* iw = new ResumoItemWidget(itensPendentes_.back(), o, itensDono_);
        iw->setObjectName(QStringLiteral("item resumo"));
        lista->addWidget(iw);
        itensPendentes_.pop_back();
    }
}

// Returns null for an observation that is missing or just spaces. Otherwise the text is shown as
// stored, untrimmed, and can be selected with the mouse.
QWidget* PdvVendaResumoPage::cardObservacao()
{
    const VendaDto& v = controller_->venda.peek();
    if (!preenchido(v.observacao)) return nullptr;
    auto* corpo = rotulo(*v.observacao, nullptr);
    corpo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return tile(rotulo(QStringLiteral("Observação"), nullptr, true), corpo, QStringLiteral("card observacao"));
}

// ---- dialogs ----

QCoro::Task<bool> PdvVendaResumoPage::confirmar(QString texto, QString botaoConfirmar, QString botaoCancelar)
{
    auto c = ConfirmDialog::confirm(this, texto, QString(), botaoConfirmar, botaoCancelar);
    co_return co_await std::move(c);
}

QCoro::Task<std::optional<DocumentoClienteResponse>> PdvVendaResumoPage::informarCpfCnpj()
{
    auto d = InformarCpfCnpjClienteNotaDialog::show(this);
    co_return co_await std::move(d);
}

QCoro::Task<IPdvVendaResumoUi::Escolha> PdvVendaResumoPage::perguntarCliente(QString titulo, QStringList linhas,
                                                                            QList<std::pair<QString, Escolha>> botoes)
{
    // Common dialog of the three customer questions. Each extra button closes it with the number
    // of its Escolha; every other way of closing it counts as cancelar.
    DefaultDialog::Options o;
    o.title = titulo;
    o.isConfirmation = true;
    o.textCancelButton = QStringLiteral("CANCELAR");
    for (const auto& [texto, escolha] : botoes) {
        // The choice travels as an int because the dialog's result is a QVariant: editar goes out
        // as 1 and is turned back into the enum below.
        const int valor = int(escolha);
        o.actions << DialogAction::text(texto, [valor](DefaultDialog& d) { d.closeWith(valor); }, texto);
    }
    auto* d = new DefaultDialog(this, dialogTextLabel(linhas.join(QLatin1Char('\n'))), std::move(o));
    d->setObjectName(titulo);
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    // The type is checked because a QVariant converts freely: a bool true would read as 1 and pass
    // for editar.
    co_return r.isValid() && !r.isNull() && r.typeId() == QMetaType::Int ? Escolha(r.toInt()) : Escolha::cancelar;
}

QCoro::Task<IPdvVendaResumoUi::Escolha> PdvVendaResumoPage::vendaSemCliente()
{
    // There is no button for continuar here, nor in dadosIncompletos(), so callers get editar or
    // cancelar.
    auto p = perguntarCliente(QStringLiteral("Venda sem cliente"), {QStringLiteral("Para emitir uma NF-e é necessário inserir um cliente.")},
                              {{QStringLiteral("INSERIR"), Escolha::editar}});
    co_return co_await std::move(p);
}

QCoro::Task<IPdvVendaResumoUi::Escolha> PdvVendaResumoPage::dadosIncompletos()
{
    auto p = perguntarCliente(QStringLiteral("Dados incompletos"), {QStringLiteral("Cliente com dados incompletos para emissão da NF-e.")},
                              {{QStringLiteral("EDITAR"), Escolha::editar}});
    co_return co_await std::move(p);
}

// The name, one document and the address always have a line, even with an empty value; IE and
// phone appear only when filled. A filled CPF takes the place of the CNPJ.
QStringList PdvVendaResumoPage::linhasClienteInformado(const VendaClienteDto& c)
{
    QStringList l{QStringLiteral("Nome: ") + c.nomeCliente};
    if (preenchido(c.cpfCliente)) l << QStringLiteral("CPF: ") + *c.cpfCliente;
    else l << QStringLiteral("CNPJ: ") + c.cnpjCliente.value_or(QString());
    if (preenchido(c.inscricaoEstadualCliente)) l << QStringLiteral("IE: ") + *c.inscricaoEstadualCliente;
    l << QStringLiteral("Endereço: ") + (c.endereco ? c.endereco->enderecoCompleto() : QString());
    if (preenchido(c.foneCliente)) l << QStringLiteral("Fone: ") + *c.foneCliente;
    return l;
}

QCoro::Task<IPdvVendaResumoUi::Escolha> PdvVendaResumoPage::clienteInformado(VendaClienteDto cliente)
{
    // The one question that can answer continuar, since here the customer's data is already there
    // to be accepted.
    auto p = perguntarCliente(QStringLiteral("Cliente informado"), linhasClienteInformado(cliente),
                              {{QStringLiteral("EDITAR"), Escolha::editar}, {QStringLiteral("CONTINUAR"), Escolha::continuar}});
    co_return co_await std::move(p);
}

QCoro::Task<std::optional<VendaClienteDto>> PdvVendaResumoPage::formularioCliente(std::optional<VendaClienteDto> inicial, bool edicao)
{
    // Without a form provider the answer is the same as leaving the form without a result.
    if (!amb_.formularioCliente) co_return std::nullopt;
    auto f = amb_.formularioCliente(this, std::move(inicial), edicao);
    co_return co_await std::move(f);
}

QCoro::Task<bool> PdvVendaResumoPage::confirmarHomologacao()
{
    auto d = DialogConfirmarHomologacao::show(this, EnumModelo::NFe);
    co_return co_await std::move(d);
}

QCoro::Task<bool> PdvVendaResumoPage::confirmarProducao()
{
    auto d = DialogConfirmarProducao::show(this, EnumModelo::NFe);
    co_return co_await std::move(d);
}

QCoro::Task<void> PdvVendaResumoPage::stepper(std::vector<std::shared_ptr<StepStore>> passos)
{
    // The value given to closeWith() is not read; awaiting the dialog just tells the caller that
    // it was closed.
    QList<DialogAction> acoes{DialogAction::text(QStringLiteral("VOLTAR"), [](DefaultDialog& d) { d.closeWith(true); })};
    auto d = StepperLoadingDialog::show(this, std::move(passos), acoes, false);
    co_await std::move(d);
}

QCoro::Task<void> PdvVendaResumoPage::reimpressao(VendaDto venda, DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas,
                                                 std::optional<NotaFiscalDto> nota)
{
    // Unlike the customer form, a missing reprint provider is an error: the exception reaches
    // whoever awaits this task.
    if (!amb_.reimpressao) throw AppException(QStringLiteral("Impressão indisponível."));
    auto r = amb_.reimpressao(this, std::move(venda), std::move(empresa), std::move(contas), std::move(nota));
    co_await std::move(r);
}

// The dialog is detached, not awaited, so the calling action goes on while the message is still
// open.
void PdvVendaResumoPage::mostrarErro(QString mensagem) { detach(ErrorDialog::show(this, mensagem)); }
