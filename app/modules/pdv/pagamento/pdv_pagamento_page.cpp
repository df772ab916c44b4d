/*
 * Builds and drives the payment screen of a sale. The constructor gives the sale to the host,
 * creates the controller, lays the widgets out once in montar() and then keeps them current: a
 * Reaction watches the string made by assinatura() and calls redesenhar() when it changes. Buttons
 * and keys are turned into controller calls, and the controller receives the page as its
 * IPagamentoUi for dialogs, highlighting and scrolling. Steps that wait for the user run as
 * detached QCoro coroutines, several of which hold a QPointer and test it after the wait, since
 * the page may be gone by then.
 */
#include "modules/pdv/pagamento/pdv_pagamento_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pdv/pagamento/informar_dados_pos_dialog.h"
#include "modules/pdv/pagamento/ordem_pagamento_load_controller.h"
#include "modules/pdv/pagamento/pagamento_dialogs.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/date_time_form_field_widget.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/utils/perform_action.h"
#include "utilvano/extensions/double_extension.h"

namespace {

constexpr QRgb kVermelho = 0xFFD32F2F;
constexpr QRgb kTealEscuro = 0xFF00695C;

// The style is tied to the object name because QLabel is itself a QFrame: a plain QFrame selector
// would also give every label inside the card a white, rounded background.
QFrame* cartao(const QString& nome)
{
    auto* f = new QFrame;
    f->setObjectName(nome);
    f->setAttribute(Qt::WA_StyledBackground);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 10px; }").arg(nome.simplified().replace(' ', '_')));
    // Must be the same text as in the selector above, where a space would split it: "Card forma
    // Pagamento" becomes "Card_forma_Pagamento". Look the card up by that form.
    f->setObjectName(nome.simplified().replace(' ', '_'));
    return f;
}

QPushButton* botaoTopo(const QString& texto, const QString& atalho, const QString& nome)
{
    auto* b = new QPushButton(ShortcutText{texto, atalho}.value());
    b->setObjectName(nome);
    // The page handles its shortcuts in keyPressEvent, so its buttons must not take the focus on a
    // click; otherwise the next digit or letter would go to the button first.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("variant", "text");
    return b;
}

// A payment-form button: its icon above its shortcut label; never takes the focus.
QPushButton* botaoForma(const QString& texto, const QString& atalho, AppIcons::Kind icone)
{
    auto* b = new QPushButton(ShortcutText{texto, atalho}.value());
    b->setObjectName(QStringLiteral("forma ") + texto);
    b->setIcon(AppIcons::icon(icone, AppTheme::primary(), 22));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(56);
    b->setMinimumWidth(90);
    b->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 10px;"
                                    " color: %1; font-weight: 600; padding: 6px; } QPushButton:hover { background: %2; }")
                         .arg(AppTheme::primary().name(), AppTheme::primary().lighter(190).name()));
    return b;
}

QString money(double v) { return DoubleExtension::money(v); }

DefaultPopupMenuItem menuItem(const QString& texto, std::function<QCoro::Task<QVariant>()> onTap)
{
    DefaultPopupMenuItem item;
    item.text = texto;
    item.onTap = std::move(onTap);
    return item;
}

}  // namespace

// One payment row, kept between redraws and bound to the payment at its position: a key on a
// sale of many payments changes texts, not widgets. Taps open the change of an editable payment.
class PagamentoLinhaWidget : public QFrame {
public:
    using Acao = std::function<void(const std::shared_ptr<VendaFormaPagamentoStore>&, QPoint)>;
    // Creates every label a payment could need just once; mostrar() then only sets texts and shows
    // or hides them. The row does nothing by itself: both actions are callbacks supplied by the
    // page.
    PagamentoLinhaWidget(Acao onTap, Acao onRemover) : onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("linha pagamento"));
        setMinimumHeight(48);
        setAttribute(Qt::WA_StyledBackground);
        auto* hl = new QHBoxLayout(this);
        hl->setContentsMargins(4, 4, 4, 4);
        cadeado_ = new QLabel;
        cadeado_->setPixmap(AppIcons::pixmap(AppIcons::Kind::warning, QColor(0xFF9E9E9E), 18));
        cadeado_->setToolTip(QStringLiteral("Pagamento incluso em fechamento de caixa"));
        hl->addWidget(cadeado_);
        auto* col = new QVBoxLayout;
        col->setSpacing(0);
        forma_ = new QLabel;
        forma_->setObjectName(QStringLiteral("forma"));
        bandeira_ = new QLabel;
        app_ = new QLabel;
        // QColor::name() gives "#00695c"; mid(1) drops the "#" because the format text already has
        // one.
        app_->setStyleSheet(QStringLiteral("color: #%1;").arg(QColor(kTealEscuro).name().mid(1)));
        vencimento_ = new QLabel;
        col->addWidget(forma_);
        col->addWidget(bandeira_);
        col->addWidget(app_);
        col->addWidget(vencimento_);
        hl->addLayout(col, 1);
        ok_ = new QLabel;
        ok_->setPixmap(AppIcons::pixmap(AppIcons::Kind::check, QColor(0xFF757575), 18));
        hl->addWidget(ok_, 0, Qt::AlignVCenter);
        pino_ = new QLabel(QStringLiteral("fixo"));
        pino_->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 7px; padding: 1px 6px;"
                                            " font-size: 11px;").arg(AppTheme::primary().name()));
        pino_->setObjectName(QStringLiteral("fixado"));
        pino_->setToolTip(QStringLiteral("Valor fixado manualmente"));
        hl->addWidget(pino_, 0, Qt::AlignVCenter);
        valor_ = new QLabel;
        valor_->setObjectName(QStringLiteral("valor"));
        hl->addWidget(valor_);
        remover_ = new QToolButton;
        remover_->setObjectName(QStringLiteral("Btn Remover"));
        remover_->setToolTip(QStringLiteral("Remover"));
        remover_->setAutoRaise(true);
        remover_->setFocusPolicy(Qt::NoFocus);
        remover_->setIcon(AppIcons::icon(AppIcons::Kind::close, QColor(kVermelho), 20));
        // The payment is looked up at the moment of the click, not captured, because the row may
        // have been bound to another one since it was built. The locked pointer also keeps the
        // payment alive during the call.
        QObject::connect(remover_, &QToolButton::clicked, this, [this, onRemover = std::move(onRemover)] {
            if (auto pg = pagamento_.lock()) onRemover(pg, QPoint());
        });
        hl->addWidget(remover_);
    }

    // Binds the row to a payment and refreshes everything that depends on it. A row is reused for
    // different payments, so each optional part must be set both ways: a label that is only ever
    // shown would remain from the previous payment.
    void mostrar(const std::shared_ptr<VendaFormaPagamentoStore>& f, const QString& titulo, int tamanho)
    {
        pagamento_ = f;
        // The order matters: a payment closed in the cash register gets the lighter grey even if
        // it is also saved, and only one that is neither uses the theme's font colour.
        const QString cor = f->fechadoEmCaixa ? QStringLiteral("#9E9E9E")
                            : f->pagamentoSalvo() ? QStringLiteral("#757575")
                                                  : AppTheme::font().name();
        // An empty style removes the tint left by an earlier payment that had an application name.
        estilo(this, fundo_, f->nomeOrdemPagamentoAplicativo() ? QStringLiteral("background: rgba(0,150,136,33);") : QString());
        cadeado_->setVisible(f->fechadoEmCaixa);
        forma_->setText(titulo);
        estilo(forma_, estiloForma_, QStringLiteral("color: %1; font-size: %2px;").arg(cor).arg(tamanho));
        // Both tests are needed: the flag is optional and is dereferenced below only when it is
        // present on a card payment.
        const bool comBandeira = FormaPagamento::isCartao(f->formaPagamento()) && f->bandeiraCartao();
        bandeira_->setVisible(comBandeira);
        if (comBandeira) bandeira_->setText(BandeiraCartao::descricao(*f->bandeiraCartao()));
        const auto& app = f->nomeOrdemPagamentoAplicativo();
        app_->setVisible(app.has_value());
        if (app) app_->setText(*app);
        const bool comVencimento = f->isFlutuante() && f->vencimento();
        vencimento_->setVisible(comVencimento);
        if (comVencimento) vencimento_->setText(f->vencimentoDisplay());
        // The check mark needs a saved payment and the "fixo" tag an unsaved one, so the two are
        // never shown together.
        ok_->setVisible(f->pagamentoSalvo());
        pino_->setVisible(!f->pagamentoSalvo() && f->fixada());
        valor_->setText(money(f->valor()));
        estilo(valor_, estiloValor_, QStringLiteral("color: %1; font-size: %2px; font-weight: 600;").arg(cor).arg(tamanho));
        remover_->setEnabled(!f->fechadoEmCaixa);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        auto pg = pagamento_.lock();
        // The position is sent in global coordinates; abrirAlteracao() converts it to the page's
        // own before opening the menu. A payment that is gone or not editable makes the tap do
        // nothing.
        if (pg && pg->podeEditar() && e->button() == Qt::LeftButton) onTap_(pg, e->globalPosition().toPoint());
    }

private:
    // Style sheets are dear to apply: only when they change.
    static void estilo(QWidget* w, QString& atual, const QString& novo)
    {
        // The comparison is with the last text kept in the caller's own field, so each styled
        // widget needs a separate QString; sharing one would skip changes that are needed.
        if (atual == novo) return;
        atual = novo;
        w->setStyleSheet(novo);
    }

    Acao onTap_;
    // Weak, so a row waiting for deletion does not keep a removed payment alive.
    std::weak_ptr<VendaFormaPagamentoStore> pagamento_;
    QString fundo_;
    QString estiloForma_;
    QString estiloValor_;
    QLabel* cadeado_;
    QLabel* forma_;
    QLabel* bandeira_;
    QLabel* app_;
    QLabel* vencimento_;
    QLabel* ok_;
    QLabel* pino_;
    QLabel* valor_;
    QToolButton* remover_;
};

// The steps depend on each other: the host must have its sale before the controller and montar()
// use it, and the widgets must exist before the first redesenhar() writes to them. The host is
// kept by reference and must outlive the page.
PdvPagamentoPage::PdvPagamentoPage(IPagamentoHost& host, Options options, QWidget* parent)
    : QWidget(parent), host_(host), options_(std::move(options))
{
    setObjectName(QStringLiteral("pdv_pagamento"));
    setFocusPolicy(Qt::StrongFocus);
    // Landscape and portrait are arranged by the window's shape: the landscape minimum must not
    // keep a narrowing window from turning portrait.
    setMinimumSize(1, 1);
    // Without this attribute a QWidget subclass does not paint the background given by a style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    // When no sale is passed in the options, the host must already have one, because montar() and
    // assinatura() dereference host_.venda() without a test.
    if (options_.venda) {
        host_.verificarCaixaAberto();
        host_.setVenda(options_.venda);
        detach(host_.carregarNfeConfig());
    }
    controller_ = std::make_unique<PdvPagamentoController>(host_, *this, options_.venda, options_.popToPDV);
    montar();
    // The first function collects what is shown, the second redraws. Both capture the page, which
    // is why the destructor drops the reaction before anything else.
    reacao_ = std::make_unique<Reaction<QString>>([this] { return assinatura(); }, [this](const QString&) { redesenhar(); });
    redesenhar();
    QPointer<PdvPagamentoPage> self(this);
    // Keys are ignored until this timer calls setPronto(true), as keyPressEvent() tests that flag.
    // The delay comes from the options, and the focus is taken at the same moment so that the keys
    // reach the page.
    QTimer::singleShot(options_.atrasoPronto, this, [self] {
        if (!self) return;
        self->setFocus();
        self->controller_->setPronto(true);
    });
}

PdvPagamentoPage::~PdvPagamentoPage()
{
    // Ends the reaction while the controller and the other members still exist, so no redraw can
    // run on a half-destroyed page.
    reacao_.reset();
}

// What the page shows, read through the observables so that any change redraws it.
QString PdvPagamentoPage::assinatura() const
{
    // The string is only compared, never shown. A value that redesenhar() displays but that is not
    // read here needs its own redraw call, as is done after the cash register dialog and on a
    // resize. Amounts are taken with two decimals, so 10.001 and 10.004 both give "10.00" and
    // count as no change.
    auto v = host_.venda();
    QString s;
    s += QString::number(v->valorTotal(), 'f', 2) + QLatin1Char('|') + QString::number(v->valorPago(), 'f', 2);
    s += QLatin1Char('|') + QString::number(v->qtdItensNaoCancelados());
    if (const auto& p = v->pagamento())
        for (const auto& f : p->formasPagamentos()) {
            // Every payment must have an id here, since it is dereferenced. The id distinguishes
            // two payments of the same form and value, so replacing one with the other still
            // changes the string.
            s += QLatin1Char(';') + *f->base->id + QString::number(FormaPagamento::value(f->formaPagamento())) +
                 QString::number(f->valor(), 'f', 2) + (f->fixada() ? u'F' : u'-') +
                 (f->vencimento() ? f->vencimento()->toString(Qt::ISODate) : QString()) +
                 QString::number(f->bandeiraCartao() ? static_cast<int>(*f->bandeiraCartao()) : 0) +
                 f->nomeOrdemPagamentoAplicativo().value_or(QString());
        }
    // The letter changes when the account is closed or reopened, which redraws the text of the
    // "Fechar conta" button.
    if (const auto& a = v->atendimento()) s += a->emFechamento() ? u'E' : u'a';
    if (const auto& o = v->ordensPagamento())
        for (const auto& ordem : o->items()) s += QString::number(static_cast<int>(ordem->status()));
    return s;
}

// Runs once, from the constructor. It makes the widgets for both orientations; resizeEvent() later
// chooses which are visible, and redesenhar() fills in the values.
void PdvPagamentoPage::montar()
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto v = host_.venda();
    const bool atendimento = v->isAtendimento();
    // These two buttons exist only for an atendimento sale, so btnFecharConta_ has to be tested
    // for null wherever it is used later.
    if (atendimento) {
        btnFecharConta_ = botaoTopo(QStringLiteral("Fechar conta"), QStringLiteral("F7"), QStringLiteral("Btn Fechar conta"));
        connect(btnFecharConta_, &QPushButton::clicked, this, [this] {
            // The page is passed as a parameter, not captured: parameters are copied into the
            // coroutine frame, while the captures of a temporary lambda would be gone after the
            // first suspension.
            detach([](PdvPagamentoPage* self) -> QCoro::Task<void> {
                try {
                    co_await self->host_.fecharContaOptionMenu(self);
                } catch (...) {
                    // co_await is not allowed inside a catch block, so the error dialog is started
                    // as a separate detached task.
                    detach(self->showError(std::current_exception()));
                }
            }(this));
        });
        btnTaxas_ = botaoTopo(QStringLiteral("Taxas"), QStringLiteral("F4"), QStringLiteral("Btn Taxas"));
        connect(btnTaxas_, &QPushButton::clicked, this, [this] { detach(controller_->onTaxaPressed()); });
        botoesTopo_ << btnFecharConta_ << btnTaxas_;
    }
    btnDesconto_ = botaoTopo(QStringLiteral("Desconto na venda"), QStringLiteral("F6"), QStringLiteral("Btn Desconto"));
    connect(btnDesconto_, &QPushButton::clicked, this, [this] { detach(controller_->onDescontoPressed()); });
    botoesTopo_ << btnDesconto_;

    // The top buttons live in one widget that resizeEvent() moves between the app bar and the
    // portrait bar, so there is a single set of buttons and connections for both layouts.
    topo_ = new QWidget;
    topo_->setObjectName(QStringLiteral("botoes topo"));
    auto* tl = new QHBoxLayout(topo_);
    tl->setContentsMargins(0, 0, 0, 0);
    for (auto* b : botoesTopo_) tl->addWidget(b);
    // A fixed holder inside the app bar: it stays there when topo_ moves out, which gives topo_ a
    // place to return to.
    topoNaBarra_ = new QWidget;
    auto* nb = new QHBoxLayout(topoNaBarra_);
    nb->setContentsMargins(0, 0, 0, 0);
    nb->addWidget(topo_);
    AppBarOptions opBar;
    opBar.actions = {topoNaBarra_};
    appBar_ = new AppBarWidget(QStringLiteral("Pagamento"), opBar);
    raiz->addWidget(appBar_);
    connect(appBar_->backButton(), &QToolButton::clicked, this, [this] { detach(sair()); });
    barraRetrato_ = new QWidget;
    auto* br = new QHBoxLayout(barraRetrato_);
    auto* voltar = new QPushButton(QStringLiteral("Voltar"));
    voltar->setFocusPolicy(Qt::NoFocus);
    voltar->setProperty("variant", "text");
    connect(voltar, &QPushButton::clicked, this, [this] { detach(sair()); });
    br->addWidget(voltar);
    br->addStretch();
    raiz->addWidget(barraRetrato_);

    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(15, 15, 15, 15);
    corpo->setSpacing(15);
    raiz->addLayout(corpo, 1);

    // Left: the sale's lines and totals.
    cardItens_ = cartao(QStringLiteral("card itens"));
    auto* esquerda = new QVBoxLayout(cardItens_);
    auto* scrollItens = new QScrollArea;
    scrollItens->setWidgetResizable(true);
    scrollItens->setFrameShape(QFrame::NoFrame);
    auto* itens = new QWidget;
    itensLayout_ = new QVBoxLayout(itens);
    itensLayout_->setAlignment(Qt::AlignTop);
    scrollItens->setWidget(itens);
    esquerda->addWidget(scrollItens, 1);
    auto* div = new QFrame;
    div->setFrameShape(QFrame::HLine);
    esquerda->addWidget(div);
    totaisEsquerda_ = new QLabel;
    totaisEsquerda_->setObjectName(QStringLiteral("totais"));
    totaisEsquerda_->setTextFormat(Qt::RichText);
    esquerda->addWidget(totaisEsquerda_);
    // The stretch factors 45 and 55 divide the width between the items and the payments.
    // resizeEvent() repeats the 55 in its width calculation, so change them together.
    corpo->addWidget(cardItens_, 45);

    // Right: payments, their buttons and the bottom row.
    auto* direita = new QVBoxLayout;
    direita->setSpacing(10);
    auto* cardPag = cartao(QStringLiteral("Card forma Pagamento"));
    auto* pagLayout = new QVBoxLayout(cardPag);
    // The widget is made only if the host has a load controller and the sale already has payment
    // orders; otherwise ordemPagamento_ is not created and redesenhar() skips its part.
    if (auto ordens = host_.ordemPagamentoLoadController(); ordens && v->ordensPagamento() && v->ordensPagamento()->size() > 0) {
        ordemPagamento_ = new OrdemPagamentoLoadWidget(ordens, v);
        pagLayout->addWidget(ordemPagamento_);
    }
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* linhas = new QWidget;
    linhasLayout_ = new QVBoxLayout(linhas);
    linhasLayout_->setAlignment(Qt::AlignTop);
    linhasLayout_->setSpacing(0);
    scroll_->setWidget(linhas);
    pagLayout->addWidget(scroll_, 1);
    auto* div2 = new QFrame;
    div2->setFrameShape(QFrame::HLine);
    pagLayout->addWidget(div2);
    auto* rodape = new QGridLayout;
    auto* rotuloPago = new QLabel(QStringLiteral("Total pago"));
    rotuloPago->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    totalPago_ = new QLabel;
    totalPago_->setObjectName(QStringLiteral("total pago"));
    totalPago_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    rotuloRestante_ = new QLabel;
    rotuloRestante_->setObjectName(QStringLiteral("rotulo restante"));
    valorRestante_ = new QLabel;
    valorRestante_->setObjectName(QStringLiteral("valor restante"));
    rodape->addWidget(rotuloPago, 0, 0);
    rodape->addWidget(totalPago_, 0, 1, Qt::AlignRight);
    rodape->addWidget(rotuloRestante_, 1, 0);
    rodape->addWidget(valorRestante_, 1, 1, Qt::AlignRight);
    pagLayout->addLayout(rodape);
    direita->addWidget(cardPag, 1);

    formasLayout_ = new QGridLayout;
    formasLayout_->setSpacing(8);
    auto* bDinheiro = botaoForma(QStringLiteral("Dinheiro"), QStringLiteral("D"), AppIcons::Kind::payments);
    auto* bCartao = botaoForma(QStringLiteral("Cartão"), QStringLiteral("C"), AppIcons::Kind::creditCard);
    auto* bPix = botaoForma(QStringLiteral("Pix"), QStringLiteral("P"), AppIcons::Kind::pix);
    connect(bDinheiro, &QPushButton::clicked, this, [this] { detach(controller_->adicionarFormaPagamento(EnumFormaPagamento::dinheiro)); });
    connect(bCartao, &QPushButton::clicked, this, [this] { detach(controller_->onCartaoPressed()); });
    connect(bPix, &QPushButton::clicked, this, [this] { detach(controller_->adicionarFormaPagamento(EnumFormaPagamento::pix)); });
    formas_ << bDinheiro << bCartao;
    // The crediário button is left out for an atendimento sale, so formas_ holds three or four
    // buttons and the code that arranges them must work from its size.
    if (!atendimento) {
        btnCrediario_ = botaoForma(QStringLiteral("Crediário"), QStringLiteral("N"), AppIcons::Kind::person);
        connect(btnCrediario_, &QPushButton::clicked, this,
                [this] { detach(controller_->adicionarFormaPagamento(EnumFormaPagamento::crediario)); });
        formas_ << btnCrediario_;
    }
    formas_ << bPix;
    // Starts with all the buttons in one row; the first resize decides whether they really fit.
    arrumarFormas(formas_.size());
    direita->addLayout(formasLayout_);

    linhaFinal_ = new QHBoxLayout;
    ButtonOptions opSalvar;
    opSalvar.style = ButtonDefaultStyle::secondary;
    opSalvar.key = QStringLiteral("Btn Salvar");
    // false means save without finishing the sale; the value is passed on to the controller's
    // salvarOuFinalizar().
    btnSalvar_ = new ButtonWidget([this] { iniciarFinalizacao(false); },
                                  ShortcutText{QStringLiteral("Salvar"), QStringLiteral("CTRL+S")}.value(), opSalvar);
    btnSalvar_->setObjectName(QStringLiteral("Btn Salvar"));
    btnSalvar_->setFocusPolicy(Qt::NoFocus);
    linhaFinal_->addWidget(btnSalvar_);
    auto* caixa = new QWidget;
    caixa->setObjectName(QStringLiteral("caixa fechado"));
    auto* cl = new QHBoxLayout(caixa);
    auto* cTexto = new QLabel(QStringLiteral("Caixa fechado"));
    cTexto->setStyleSheet(QStringLiteral("color: #D32F2F; font-weight: bold;"));
    auto* abrir = new QPushButton(QStringLiteral("ABRIR CAIXA"));
    abrir->setFocusPolicy(Qt::NoFocus);
    connect(abrir, &QPushButton::clicked, this, [this] {
        // The QPointer is copied into the coroutine frame and turns null if the page is destroyed
        // while the dialog is open, so it is tested before each use after the wait.
        detach([](QPointer<PdvPagamentoPage> self) -> QCoro::Task<void> {
            try {
                co_await self->host_.abrirCaixaDialog(self);
            } catch (...) {
                if (self) detach(self->showError(std::current_exception()));
            }
            // An explicit redraw, because assinatura() does not ask the host whether the cash
            // register is open; without it the "Caixa fechado" notice would depend on some other
            // change to go away.
            if (self) self->redesenhar();
        }(this));
    });
    cl->addWidget(cTexto);
    cl->addWidget(abrir);
    caixaFechado_ = caixa;
    linhaFinal_->addWidget(caixaFechado_);
    ButtonOptions opFinalizar;
    opFinalizar.key = QStringLiteral("Btn Finalizar");
    // The rule is asked again on the click, as the enabled state set by redesenhar() only reflects
    // the last redraw. The keyboard uses a different rule, podeFinalizarPeloTeclado().
    btnFinalizar_ = new ButtonWidget([this] { if (controller_->podeFinalizarPeloBotao()) iniciarFinalizacao(true); },
                                     ShortcutText{QStringLiteral("Finalizar"), QStringLiteral("Enter ou F9")}.value(),
                                     opFinalizar);
    btnFinalizar_->setObjectName(QStringLiteral("Btn Finalizar"));
    btnFinalizar_->setFocusPolicy(Qt::NoFocus);
    btnFinalizar_->setMinimumHeight(48);
    linhaFinal_->addWidget(btnFinalizar_, 1);
    direita->addLayout(linhaFinal_);
    corpo->addLayout(direita, 55);
}

// Updates the left column in two parts: the lines are rebuilt only when their own signature
// changes, while the totals are written on every call because discounts and fees can change with
// the lines untouched.
void PdvPagamentoPage::redesenharItens()
{
    auto v = host_.venda();
    // The lines are made again only when they changed (not for a key on the payments).
    QString assinatura = QStringLiteral("itens:");
    std::vector<RecebimentoPtr> recebimentos;
    if (const auto& r = v->recebimentos()) recebimentos = r->items();
    for (const auto& r : recebimentos)
        assinatura += QStringLiteral("r") + QString::number(r->valorLiquido(), 'f', 2) +
                      (r->contaPagarReceber.vencimento ? r->contaPagarReceber.vencimento->toString(Qt::ISODate) : QString()) + QLatin1Char(';');
    for (const auto& i : v->itensNaoCancelados())
        assinatura += i->descricao() + QString::number(i->qtd()) + QString::number(i->valorTotalLiquido(), 'f', 2) + QLatin1Char(';');
    // The signature always starts with "itens:", so even a sale without lines differs from an
    // empty assinaturaItens_ and gets its "Nenhum item adicionado" text. Anything new shown in a
    // line must also be added to the signature.
    if (assinatura != assinaturaItens_) {
        assinaturaItens_ = assinatura;
        // takeAt() hands over only the layout item, so the widget it holds has to be deleted
        // separately. deleteLater() leaves that to the event loop.
        while (QLayoutItem* it = itensLayout_->takeAt(0)) {
            if (QWidget* w = it->widget()) w->deleteLater();
            delete it;
        }
        int n = 0;
        // The settlements paid with the sale come before its items.
        for (const auto& r : recebimentos) {
            auto* linha = new QWidget;
            linha->setObjectName(QStringLiteral("linha recebimento"));
            auto* hl = new QHBoxLayout(linha);
            hl->setContentsMargins(0, 4, 0, 4);
            QString texto = QStringLiteral("Recebimento");
            if (const auto& venc = r->contaPagarReceber.vencimento) texto += QStringLiteral(" (venc. %1)").arg(venc->toString(QStringLiteral("dd/MM/yy")));
            hl->addWidget(new QLabel(texto), 1);
            hl->addWidget(new QLabel(money(r->valorLiquido())));
            itensLayout_->addWidget(linha);
            ++n;
        }
        // The quantity is formatted with the decimal places of the item's unit, so each line can
        // show a different precision.
        for (const auto& i : v->itensNaoCancelados()) {
            auto* l = new QLabel(QStringLiteral("%1 x %2").arg(DoubleExtension::numberFormat(i->qtd(), i->casasDecimaisUnidade()),
                                                               i->descricao()));
            auto* linha = new QWidget;
            auto* hl = new QHBoxLayout(linha);
            hl->setContentsMargins(0, 4, 0, 4);
            hl->addWidget(l, 1);
            hl->addWidget(new QLabel(money(i->valorTotalLiquido())));
            itensLayout_->addWidget(linha);
            ++n;
        }
        if (n == 0) itensLayout_->addWidget(new QLabel(QStringLiteral("Nenhum item adicionado")));
    }
    // The four values go in through a single arg() call, which replaces the markers in one pass
    // and never looks for markers inside inserted text. The third value is a whole table row, or
    // nothing for a negociacao sale, which has no fees line.
    const QString totais =
        QStringLiteral("<table width='100%'><tr><td>Subtotal</td><td align='right'>%1</td></tr>"
                       "<tr><td>Desconto na venda</td><td align='right'>%2</td></tr>%3"
                       "<tr><td><b>Total</b></td><td align='right'><b>%4</b></td></tr></table>")
            .arg(money(v->preco.baseCalculoDesconto()), money(v->preco.descontoReaisTotal()),
                 v->tipoVenda() == EnumTipoVenda::negociacao
                     ? QString()
                     : QStringLiteral("<tr><td>Taxas</td><td align='right'>%1</td></tr>").arg(money(v->valorTotalTaxas())),
                 money(v->valorTotal()));
    totaisEsquerda_->setText(totais);
}

// Writes the sale's current state into the existing widgets. It can be called at any time after
// montar(), and repeated calls without a change only set the same values again.
void PdvPagamentoPage::redesenhar()
{
    ++redesenhos_;
    auto v = host_.venda();
    // A square window counts as portrait, in agreement with resizeEvent(), where landscape needs a
    // width greater than the height.
    const bool retrato = height() >= width() && width() > 0;
    // These two labels are made on the first redraw, before any payment row. Rows are appended to
    // the same layout, so the labels stay above them.
    if (!totalRetratoLinha_) {
        totalRetratoLinha_ = new QLabel;
        totalRetratoLinha_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; padding: 6px 0;"));
        linhasLayout_->addWidget(totalRetratoLinha_);
        nenhuma_ = new QLabel(QStringLiteral("Nenhuma forma de pagamento inserida"));
        nenhuma_->setObjectName(QStringLiteral("nenhuma forma"));
        nenhuma_->setAlignment(Qt::AlignCenter);
        nenhuma_->setMinimumHeight(80);
        linhasLayout_->addWidget(nenhuma_);
    }
    totalRetratoLinha_->setVisible(retrato);
    if (retrato) totalRetratoLinha_->setText(QStringLiteral("Total: ") + money(v->valorTotal()));
    const auto& p = v->pagamento();
    const std::vector<FormaPagamentoPtr> vazia;
    // A sale may not have a pagamento yet; the empty vector lets the loops below run without a
    // special case.
    const auto& lista = p ? p->formasPagamentos() : vazia;
    nenhuma_->setVisible(lista.empty());
    int totalCrediario = 0;
    // Counted beforehand because each title shows the total. For crediário, dinheiro, crediário
    // the count is 2, and the crediário rows end in " 1 / 2" and " 2 / 2".
    for (const auto& f : lista)
        if (f->formaPagamento() == EnumFormaPagamento::crediario) ++totalCrediario;
    int posCrediario = 0;
    const int tamanho = destaque_ ? 20 : 15;
    // Rows beyond the payments go; missing ones are made; the rest are bound afresh.
    while (linhas_.size() > lista.size()) {
        auto* l = linhas_.back();
        linhas_.pop_back();
        linhasLayout_->removeWidget(l);
        // Hidden at once, since deletion waits for the event loop. Deleting directly would be
        // dangerous when the redraw was caused by this row's own remove button, whose click is
        // still being handled.
        l->hide();
        l->deleteLater();
    }
    while (linhas_.size() < lista.size()) {
        auto* l = new PagamentoLinhaWidget(
            [this](const std::shared_ptr<VendaFormaPagamentoStore>& pg, QPoint pos) { abrirAlteracao(pg, pos); },
            [this](const std::shared_ptr<VendaFormaPagamentoStore>& pg, QPoint) { detach(controller_->removerPagamento(pg)); });
        linhas_.push_back(l);
        linhasLayout_->addWidget(l);
    }
    for (size_t i = 0; i < lista.size(); ++i) {
        const auto& f = lista[i];
        QString titulo = FormaPagamento::descricao(f->formaPagamento());
        if (f->formaPagamento() == EnumFormaPagamento::crediario)
            titulo += QStringLiteral(" %1 / %2").arg(++posCrediario).arg(totalCrediario);
        // Rows are bound by position: after the first of three payments is removed, the first row
        // shows the former second one. That is why nothing about a payment may be remembered in a
        // row outside mostrar().
        linhas_[i]->mostrar(f, titulo, tamanho);
    }

    if (ordemPagamento_) {
        // The newest order by creation time; the element stays while it is neither cancelled nor finished.
        std::shared_ptr<VendaOrdemPagamentoStore> ultima;
        // With equal creation times the order later in the list wins, because of the >=. An order
        // without a time is compared as an invalid QDateTime, which sorts before any valid one.
        for (const auto& o : v->ordensPagamento()->items())
            if (!ultima || o->base.dataHoraCriado.value_or(QDateTime()) >= ultima->base.dataHoraCriado.value_or(QDateTime()))
                ultima = o;
        ordemPagamento_->setVisible(ultima && !ultima->cancelada() && !ultima->finalizada() &&
                                    host_.ordemPagamentoLoadController()->status().toLower() != QStringLiteral("excluida"));
    }
    totalPago_->setText(money(p ? p->valorTotalPago() : 0));
    // One pair of labels serves both cases, so each branch must set the text and the style;
    // otherwise the red of the change would stay when an amount is due again.
    if (v->temTroco()) {
        rotuloRestante_->setText(QStringLiteral("Troco"));
        valorRestante_->setText(money(v->valorTroco()));
        const QString vermelho = QStringLiteral("color: #D32F2F; font-weight: bold; font-size: 16px;");
        rotuloRestante_->setStyleSheet(vermelho);
        valorRestante_->setStyleSheet(vermelho);
    } else {
        rotuloRestante_->setText(QStringLiteral("Falta pagar"));
        valorRestante_->setText(money(v->valorRestante()));
        rotuloRestante_->setStyleSheet(QStringLiteral("font-size: 16px;"));
        valorRestante_->setStyleSheet(QStringLiteral("font-size: 16px;"));
    }

    // Bottom row and top buttons.
    const bool salvar = host_.atendimentoComCaixaAberto();
    const bool fechado = host_.visibleCaixaFechadoMesasDelivery();
    btnSalvar_->setVisible(salvar);
    caixaFechado_->setVisible(fechado);
    // The finish button and the closed cash register notice take turns: exactly one of them is set
    // visible on each redraw.
    btnFinalizar_->setVisible(!fechado);
    const bool habilitado = controller_->podeFinalizarPeloBotao();
    btnFinalizar_->setEnabled(habilitado);
    // The colour is chosen through this property separately from the enabled state, and update()
    // asks for the repaint that shows it.
    btnFinalizar_->setProperty("buttonStyle", static_cast<int>(habilitado ? ButtonDefaultStyle::primary : ButtonDefaultStyle::disabled));
    btnFinalizar_->update();
    btnDesconto_->setEnabled(controller_->temItemAtivo());
    if (btnFecharConta_) {
        const auto& a = v->atendimento();
        btnFecharConta_->setText(ShortcutText{a && a->emFechamento() ? QStringLiteral("Reabrir conta") : QStringLiteral("Fechar conta"),
                                              QStringLiteral("F7")}
                                     .value());
        // The account can be closed only once the atendimento has a creation time.
        btnFecharConta_->setEnabled(a && a->base.dataHoraCriado.has_value());
    }
    redesenharItens();
}

// Switches between the landscape and portrait arrangements. In portrait the app bar and the items
// card are hidden, and redesenhar() shows the sale total above the payments instead.
void PdvPagamentoPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool paisagem = width() > height();
    appBar_->setVisible(paisagem);
    barraRetrato_->setVisible(!paisagem);
    cardItens_->setVisible(paisagem);
    QWidget* barra = paisagem ? topoNaBarra_ : barraRetrato_;
    // Adding the widget to another layout gives it a new parent, and Qt hides a widget whose
    // parent changes, so show() is required. The test avoids doing this on every resize step.
    if (topo_->parentWidget() != barra) {
        barra->layout()->addWidget(topo_);
        topo_->show();
    }
    // All the payment forms in one row when they fit beside each other, else two to a row. The
    // width is the column's: the whole page in portrait, its share beside the items otherwise.
    const int coluna = paisagem ? (width() - 45) * 55 / 100 : width() - 30;
    int largura = 90;
    for (auto* b : formas_) largura = qMax(largura, b->sizeHint().width());
    const int n = static_cast<int>(formas_.size());
    // In landscape the 45 px are two margins and one gap of 15 each; the 8 is the grid's spacing.
    // With a page 1000 px wide the column has 955 * 55 / 100 = 525 px. Four buttons of 120 px need
    // 480 + 24 = 504 and stay in one row; at 130 px they need 544 and go two to a row.
    arrumarFormas(n * largura + (n - 1) * 8 <= coluna ? n : 2);
    // The orientation decides whether the total line is visible, and a resize does not change
    // assinatura(), so the redraw is made here.
    redesenhar();
}

void PdvPagamentoPage::arrumarFormas(int porLinha)
{
    // Called on every resize, so the buttons are moved only when the number per row changes.
    // porLinha must not be zero, as it is a divisor below.
    if (porLinha == formasPorLinha_) return;
    formasPorLinha_ = porLinha;
    for (auto* b : formas_) formasLayout_->removeWidget(b);
    // A grid layout keeps its column count when columns become empty. Going from four to two per
    // row, the old stretch would still reserve width for columns 2 and 3.
    for (int c = 0; c < formasLayout_->columnCount(); ++c) formasLayout_->setColumnStretch(c, 0);
    // With two per row, button 3 goes to row 3 / 2 = 1 and column 3 % 2 = 1.
    for (int i = 0; i < formas_.size(); ++i) formasLayout_->addWidget(formas_[i], i / porLinha, i % porLinha);
    for (int c = 0; c < porLinha; ++c) formasLayout_->setColumnStretch(c, 1);
}

// Cash and other simple forms have only their value to change and go straight to it. Crediário and
// cards have a second thing to edit, so they get a menu.
void PdvPagamentoPage::abrirAlteracao(const std::shared_ptr<VendaFormaPagamentoStore>& pagamento, QPoint posicao)
{
    const EnumFormaPagamento forma = pagamento->formaPagamento();
    if (forma != EnumFormaPagamento::crediario && !FormaPagamento::isCartao(forma)) {
        detach(controller_->alterarValor(pagamento));
        return;
    }
    QList<DefaultPopupMenuItem> itens;
    itens.append(menuItem(QStringLiteral("Alterar valor"), [this, pagamento]() -> QCoro::Task<QVariant> {
        co_await controller_->alterarValor(pagamento);
        co_return QVariant();
    }));
    if (forma == EnumFormaPagamento::crediario) {
        itens.append(menuItem(QStringLiteral("Alterar vencimento"), [this, pagamento]() -> QCoro::Task<QVariant> {
            const QDate inicial = pagamento->vencimento() ? pagamento->vencimento()->date() : QDate::currentDate();
            const QDate primeira(1900, 1, 1);
            const QDate ultima(2100, 1, 1);
            const QDate hoje = QDate::currentDate();
            QCoro::Task<std::optional<QDate>> escolhendo = DateTimeFormFieldWidget::pickDate(this, inicial, primeira, ultima, hoje);
            const auto data = co_await std::move(escolhendo);
            if (data) {
                // The picker returns only a day, so the time of the current due date is kept: a
                // due time of 14:30 is still 14:30 on the new day. Without a due date the current
                // time is used. A cancelled picker changes nothing.
                const QTime hora = pagamento->vencimento() ? pagamento->vencimento()->time() : QTime::currentTime();
                controller_->alterarVencimento(pagamento, QDateTime(*data, hora));
            }
            co_return QVariant();
        }));
    } else {
        itens.append(menuItem(QStringLiteral("Informações POS"), [this, pagamento]() -> QCoro::Task<QVariant> {
            co_await controller_->alterarInformacoesPos(pagamento);
            co_return QVariant();
        }));
    }
    // The items and the position are parameters, so they are copied into the coroutine frame and
    // remain valid while the menu is open. The row reported a global position, hence the
    // conversion.
    detach([](QWidget* ctx, QList<DefaultPopupMenuItem> i, QPoint pos) -> QCoro::Task<void> {
        QCoro::Task<QVariant> menu = showPopupMenu(ctx, std::move(i), pos);
        co_await std::move(menu);
    }(this, itens, mapFromGlobal(posicao)));
}

// The entry point for the Salvar and Finalizar buttons: when PerformAction::tryStart() refuses,
// the click is dropped and nothing is started.
void PdvPagamentoPage::iniciarFinalizacao(bool finalizarVenda)
{
    if (!PerformAction::tryStart()) return;
    detach(finalizar(finalizarVenda));
}

QCoro::Task<void> PdvPagamentoPage::finalizar(bool finalizarVenda)
{
    QPointer<PdvPagamentoPage> self(this);
    const bool saiu = co_await controller_->salvarOuFinalizar(finalizarVenda);
    // self is tested first because controller_ belongs to the page and cannot be touched once the
    // page is gone. The screen stays open unless the controller reports success and the sale is
    // delivered.
    if (!self || !saiu || !controller_->vendaEntregue()) co_return;
    // Set before navigating, so that a podeSair() call made during the navigation returns true
    // instead of starting another exit.
    saindo_ = true;
    // A sair callback in the options replaces the router entirely. The value true tells the
    // receiver that the sale went through, whereas leaving through sair() passes no value.
    if (options_.sair) options_.sair(true, options_.popToPDV);
    else if (auto router = host_.router()) {
        if (options_.popToPDV) router->pushReplacement(QStringLiteral("/pdv/"), {}, true);
        else if (router->currentPage() == this) router->pop(true);
    }
}

void PdvPagamentoPage::keyPressEvent(QKeyEvent* event)
{
    // Every key is accepted, even one that does nothing here, so none is passed on to the parent
    // widgets.
    event->accept();
    // Ignoring repeats means that holding D adds one payment, not many, and that holding Backspace
    // removes a single digit per press.
    if (event->isAutoRepeat() || !controller_->pronto.peek()) return;
    const int k = event->key();
    const bool numpad = event->modifiers() & Qt::KeypadModifier;
    auto v = host_.venda();
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        // Key codes for digits are consecutive, so Key_7 minus Key_0 is 7 and yields the character
        // '7'. Digits from the keypad have the same codes and are accepted too.
        controller_->digitar(QChar(u'0' + (k - Qt::Key_0)));
        return;
    }
    switch (k) {
    case Qt::Key_Backspace: controller_->apagarDigito(); return;
    case Qt::Key_D: detach(controller_->adicionarFormaPagamento(EnumFormaPagamento::dinheiro)); return;
    case Qt::Key_C: detach(controller_->onCartaoPressed()); return;
    case Qt::Key_N: detach(controller_->adicionarFormaPagamento(EnumFormaPagamento::crediario)); return;
    case Qt::Key_P: detach(controller_->adicionarFormaPagamento(EnumFormaPagamento::pix)); return;
    case Qt::Key_F6:
        // The same condition that enables the discount button, repeated because the key does not
        // pass through the button.
        if (controller_->temItemAtivo()) detach(controller_->onDescontoPressed());
        return;
    case Qt::Key_F4: detach(controller_->onTaxaPressed()); return;
    case Qt::Key_F7:
        detach([](QPointer<PdvPagamentoPage> self) -> QCoro::Task<void> {
            try {
                co_await self->host_.fecharContaOptionMenu(self);
            } catch (...) {
                if (self) detach(self->showError(std::current_exception()));
            }
        }(this));
        return;
    case Qt::Key_Delete: controller_->removerUltimo(); return;
    case Qt::Key_S:
        // A plain S does nothing: the shortcut needs Ctrl, an atendimento sale and
        // finalizacaoAtendimentos unset.
        if ((event->modifiers() & Qt::ControlModifier) && v->isAtendimento() && !v->finalizacaoAtendimentos)
            detach(finalizar(false));
        return;
    case Qt::Key_F9:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The keypad's Enter is not the finish key.
        if ((k == Qt::Key_Enter || numpad) && k != Qt::Key_F9) return;
        if (controller_->podeFinalizarPeloTeclado()) detach(finalizar(true));
        return;
    default: return;
    }
}

// Answers at once, although the real decision may need the user. The first call returns false and
// starts sair(), which closes the page itself if the controller agrees; after that saindo_ makes
// the answer true.
bool PdvPagamentoPage::podeSair()
{
    if (saindo_) return true;
    detach(sair());
    return false;
}

QCoro::Task<void> PdvPagamentoPage::sair()
{
    QPointer<PdvPagamentoPage> self(this);
    const bool pode = co_await controller_->podeSair();
    if (!self || !pode) co_return;
    saindo_ = true;
    if (options_.sair) {
        options_.sair(QVariant(), options_.popToPDV);
    } else if (auto router = host_.router()) {
        // The page may no longer be on top after the wait, so it pops only when it is the current
        // one; otherwise it would close somebody else's page.
        if (options_.popToPDV) router->pushReplacement(QStringLiteral("/pdv/"));
        else if (router->currentPage() == this) router->pop();
    }
}

// ---- IPagamentoUi ----

QCoro::Task<double> PdvPagamentoPage::informarValor(double restante, double proposto, bool dinheiro)
{
    const auto valor = co_await InformarValorFormaPagamentoDialog::show(this, restante, proposto, dinheiro);
    // A dialog closed without a value is reported as 0, so the caller cannot tell it from a typed
    // zero.
    co_return valor.value_or(0);
}

QCoro::Task<std::optional<EnumFormaPagamento>> PdvPagamentoPage::selecionarTipoCartao()
{
    co_return co_await SelecionarTipoCartaoDialog::show(this);
}

QCoro::Task<bool> PdvPagamentoPage::confirmar(const QString& titulo, const QString& texto, const QString& botao)
{
    co_return co_await ConfirmDialog::confirm(this, titulo, texto, botao);
}

QCoro::Task<bool> PdvPagamentoPage::cancelarPagamentos(const QString& mensagem, std::optional<EnumFormaPagamento> forma)
{
    co_return co_await CancelarPagamentosDialog::show(this, mensagem, forma);
}

QCoro::Task<bool> PdvPagamentoPage::informarDadosPos(std::shared_ptr<VendaFormaPagamentoStore> pagamento)
{
    const auto instituicoes = host_.getInstituicoesFinanceiras();
    const auto config = host_.dadosPosConfig();
    const auto r = co_await InformarDadosPosDialog::show(this, instituicoes, config, pagamento);
    // Only whether the dialog gave a result is returned; its contents are not passed on from here.
    co_return r != nullptr;
}

QCoro::Task<void> PdvPagamentoPage::showError(std::exception_ptr error)
{
    co_await ErrorDialog::show(this, error);
}

QCoro::Task<void> PdvPagamentoPage::inProgress(const QString& mensagem, std::function<QCoro::Task<void>()> operacao)
{
    // Adapts an operation without parameters to the form the loading dialog expects. op is a local
    // of this coroutine, so it stays alive until the awaited dialog is finished.
    std::function<QCoro::Task<void>(LoadingDialogController&)> op = [operacao](LoadingDialogController&) { return operacao(); };
    co_await LoadingDialog::inProgress<void>(this, mensagem, op);
}

// Draws the payment texts at 20 px instead of 15 for 300 ms. destaque_ is not part of
// assinatura(), so both changes call redesenhar() directly.
void PdvPagamentoPage::destacar()
{
    destaque_ = true;
    redesenhar();
    QPointer<PdvPagamentoPage> self(this);
    QTimer::singleShot(300, this, [self] {
        if (!self) return;
        self->destaque_ = false;
        self->redesenhar();
    });
}

void PdvPagamentoPage::rolarParaFim()
{
    auto v = host_.venda();
    // With no payment or just one there is nothing to scroll to.
    if (!v->pagamento() || v->pagamento()->formasPagamentos().size() <= 1) return;
    QPointer<PdvPagamentoPage> self(this);
    QTimer::singleShot(400, this, [self] {
        if (!self) return;
        auto* bar = self->scroll_->verticalScrollBar();
        auto* anim = new QPropertyAnimation(bar, "value", self);
        anim->setDuration(350);
        anim->setEasingCurve(QEasingCurve::InOutQuad);
        // The maximum is read when the timer fires, not when the method is called, so a row added
        // in the meantime has been laid out and is included in the range.
        anim->setEndValue(bar->maximum());
        // The animation deletes itself when it stops, so repeated calls do not pile up objects
        // under the page.
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
