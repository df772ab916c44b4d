/*
 * Builds the receivables screen around a generic report frame and keeps it in step with the
 * controller. Filter widgets write to small controllers owned by the page; applying them reads
 * those values once and starts the controller's filtering. A reaction on the controller's flags
 * and row count then calls the display step, which hands a new row list to the frame and refreshes
 * the totals. The totals card is rebuilt once, before the first display, because every display and
 * resize measures it. Opened from the dashboard, the page filters at once without waiting for the
 * user.
 */
#include "modules/relatorios/submodules/contas_receber/contas_receber_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"
#include "modules/cliente/components/cliente_busca_widget.h"
#include "modules/relatorios/components/card_totalizadores.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_controller.h"
#include "shared/classes/background.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "utilvano/extensions/double_extension.h"

ContasReceberPage::ContasReceberPage(std::shared_ptr<ContasReceberController> controller, Ambiente ambiente, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("contasReceberPage"));
    setProperty("page", true);
    // A plain QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    periodo_ = std::make_unique<FiltroPeriodoController>(amb_.agora);
    cliente_ = std::make_shared<ClienteBuscaWidgetController>();
    // Stays null when no callback is given or it returns none; the device field is then left out
    // and the filter gets nullopt.
    if (amb_.dispositivo) dispositivo_ = amb_.dispositivo();
    // The numbers are the values later turned into the enum, so they must match its enumerators: 1
    // is read back as Liquidado. The final 0 preselects Ativo.
    situacao_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("Ativo"), 0}, {QStringLiteral("Liquidado"), 1}, {QStringLiteral("Qualquer"), 2}}, 0);
    tipoPeriodo_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("Emissão"), 0}, {QStringLiteral("Vencimento"), 1}, {QStringLiteral("Liquidação"), 2}}, 0);
    ordenacao_ = std::make_unique<FiltroOrdenacaoController>(
        std::vector<FiltroOrdenacaoItem>{{QStringLiteral("Cliente"), 0}, {QStringLiteral("Valor R$"), 1}, {QStringLiteral("Vencimento"), 2}}, 0);

    // The callbacks that start or follow asynchronous work hold this guarded pointer, which turns
    // null when the page is destroyed, so a late call does nothing.
    QPointer<ContasReceberPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = QStringLiteral("Contas a receber");
    op.nome = QStringLiteral("contasReceber");
    op.cabecalhoEsquerda = QStringLiteral("Cliente");
    op.cabecalhoDireita = QStringLiteral("Valor");
    op.linhasSubtitulo = 3;
    op.filtros = [this] { return construirFiltros(); };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    op.exportar = RelatorioFrame::exportacao(controller_);
    frame_ = RelatorioFrame::preencher(this, std::move(op));
    // Needs frame_, whose card it rearranges, and must come before the first mostrar, which
    // measures the result.
    montarTotais();

    auto* c = controller_.get();
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            // Packs the state into one number: three flags in the low bits, the row count above
            // them. Five rows, filtered and idle, give 4 + 40 = 44. The bitwise operators read
            // every observable on each run, where a short-circuit would skip some. Two lists of
            // equal length give the same number, so the change of filtrando around a filtering
            // matters here.
            return (c->filtrando() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0) | (c->contasFiltradas() ? 4 : 0) |
                   (static_cast<int>(c->contasReceber().size()) << 3);
        },
        [self](const int&) {
            if (self) self->mostrar();
        });
    // Fills the frame with the controller's present state, before any filtering has run.
    mostrar();

    periodo_->setHoje();
    // The flag is read before it is cleared; in the other order the page would never see it set.
    const bool doDashboard = amb_.abertoPeloDashboard && amb_.abertoPeloDashboard();
    if (amb_.limparAbertoPeloDashboard) amb_.limparAbertoPeloDashboard();
    if (doDashboard) {
        // Every open instalment at once, by customer.
        frame_->abrirFiltrosAoMostrar = false;
        // Replaces the day set above, so the filter fields agree with the unbounded query started
        // below.
        periodo_->setDataHoraInicial(std::nullopt);
        periodo_->setDataHoraFinal(std::nullopt);
        auto ctrl = controller_;
        detach(RelatorioFrame::mostrandoErro(this, [ctrl] {
            return ctrl->filtrar(std::nullopt, std::nullopt, std::nullopt, EnumTipoPeriodo::emissao, ContasReceberSituacao::Ativo,
                                 ContasReceberOrdenacao::Cliente, true, std::nullopt);
        }));
    }
}

// Ends the reaction before any member goes, since its effect calls mostrar, which uses them.
ContasReceberPage::~ContasReceberPage() { reacao_.reset(); }

void ContasReceberPage::montarTotais()
{
    // The card's two pairs move into a row that scrolls sideways when wider than the card.
    CardTotalizadores* card = frame_->card();
    auto* hl = qobject_cast<QHBoxLayout*>(card->layout());
    // With any other kind of layout the card stays as it was; linhaTotais_ remains null and
    // medirTotais does nothing.
    if (!hl) return;
    linhaTotais_ = new QWidget;
    linhaTotais_->setObjectName(QStringLiteral("contasReceberLinhaTotais"));
    linhaTotais_->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* linha = new QHBoxLayout(linhaTotais_);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(20);
    while (hl->count() > 0) {
        QLayoutItem* item = hl->takeAt(0);
        // A layout is its own item: moved, not deleted.
        if (QLayout* l = item->layout()) {
            // A layout that still has a parent cannot be added to another one. The first pair
            // moved gets stretch 1 and takes the spare width; later ones get 0.
            l->setParent(nullptr);
            linha->addLayout(l, linha->count() == 0 ? 1 : 0);
        } else {
            // Frees only the layout item, such as a spacer; a widget held by it would stay a child
            // of the card.
            delete item;
        }
    }
    for (QLabel* l : {card->leftLabel(), card->leftValue()}) l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    totais_ = new QScrollArea;
    totais_->setObjectName(QStringLiteral("contasReceberTotais"));
    totais_->setFrameShape(QFrame::NoFrame);
    // Lets the row grow to the card's width when there is room; its minimum width, set in
    // medirTotais, stops it from shrinking below its content.
    totais_->setWidgetResizable(true);
    totais_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    totais_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    totais_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollBar:horizontal { height: 6px; background: transparent; } "
                                          "QScrollBar::handle:horizontal { background: #BDBDBD; border-radius: 3px; min-width: 24px; } "
                                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"));
    totais_->viewport()->setAutoFillBackground(false);
    totais_->setWidget(linhaTotais_);
    hl->addWidget(totais_, 1);
}

// Runs after each display and resize, because either the texts or the available width may have
// changed.
void ContasReceberPage::medirTotais()
{
    if (!linhaTotais_) return;
    const QSize natural = linhaTotais_->layout()->sizeHint();
    controller_->setSizeNumCard(natural.width());
    linhaTotais_->setMinimumWidth(natural.width());
    // Scrolls only while wider than the card, with a thin bar under the values.
    const bool rola = natural.width() > totais_->width();
    totais_->setHorizontalScrollBarPolicy(rola ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The 8 extra pixels make room for the 6 pixel bar. A row 500 wide in an area of 400 scrolls
    // and gets them; in an area of 600 it gets its natural height alone.
    totais_->setFixedHeight(natural.height() + (rola ? 8 : 0));
}

void ContasReceberPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    medirTotais();
}

// Makes new widgets on each call, but over the page's own controllers, so the chosen values do not
// depend on the widgets' lifetime.
QList<QWidget*> ContasReceberPage::construirFiltros()
{
    QList<QWidget*> campos{new FiltroPeriodoWidget(*periodo_), new FiltroOpcoesChipWidget(*tipoPeriodo_, QStringLiteral("Tipo de período")),
                           new ClienteBuscaWidget(cliente_)};
    if (dispositivo_) campos << new DispositivoBuscaWidget(dispositivo_);
    campos << new FiltroOpcoesChipWidget(*situacao_, QStringLiteral("Situação"));
    campos << new FiltroOrdenacaoWidget(*ordenacao_);
    return campos;
}

QCoro::Task<void> ContasReceberPage::aplicarFiltros()
{
    QPointer<ContasReceberPage> self(this);
    // This copy lives in the coroutine's frame and keeps the controller alive until the filtering
    // ends, even if the page closes first.
    auto c = controller_;
    // A number outside the enum falls back to the issue date, as the situation below falls back to
    // Ativo.
    const auto tipo = EnumTipoPeriodoHelper::getByValue(tipoPeriodo_->itemSelecionado.peek()).value_or(EnumTipoPeriodo::emissao);
    const auto situacao = ContasReceberSituacaoHelper::getByValue(situacao_->itemSelecionado.peek()).value_or(ContasReceberSituacao::Ativo);
    // The clamp keeps the cast within the three orders offered: a 5 would become 2, the due date.
    const auto ordem = static_cast<ContasReceberOrdenacao>(std::clamp(ordenacao_->itemSelecionado.peek(), 0, 2));
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        const std::optional<QDateTime> fim = RelatorioAmbiente::fimDoPeriodo(*periodo_);
        return c->filtrar(periodo_->dataHoraInicial.peek(), fim, cliente_->cliente.peek(), tipo, situacao, ordem,
                          ordenacao_->ascendente.peek(), dispositivo_ ? dispositivo_->dispositivo.peek() : std::nullopt);
    });
    co_await std::move(acao);
}

// Copies the controller's state to the frame. It may run any number of times, as the rows are
// replaced only when the list itself is another one.
void ContasReceberPage::mostrar()
{
    const ContasReceberController& c = *controller_;
    const auto linhas = c.contasReceberSnapshot();
    // Compares pointers, not contents: the list is immutable, so the same pointer means the same
    // rows. The first call always passes, as mostradas_ starts null and the controller starts with
    // an empty list.
    if (linhas != mostradas_) {
        std::shared_ptr<const std::vector<ContaReceberLinha>> anteriores = std::move(mostradas_);
        mostradas_ = linhas;
        RelatorioLinhas l;
        l.count = static_cast<int>(linhas->size());
        // The closures share ownership of this list, so the frame can ask for a row even after the
        // controller has moved on to another. Screen texts are made per row asked for, not for the
        // whole list here.
        l.linha = [linhas](int i) { return ContasReceberController::linhaTela((*linhas)[static_cast<size_t>(i)]); };
        l.subs = [linhas](int i) { return ContasReceberController::subsTela((*linhas)[static_cast<size_t>(i)]); };
        frame_->setLinhas(std::move(l));
        // Handed over only after the frame has its new closures, so that freeing a long list is
        // not left to this function.
        Background::soltar(std::move(anteriores));
    }
    RelatorioFrame::Estado e;
    e.filtrando = c.filtrando.peek();
    e.gerando = c.gerandoRelatorio.peek();
    e.filtrado = c.contasFiltradas.peek();
    e.temLinhas = !linhas->empty();
    e.esquerdaRotulo = QStringLiteral("A receber");
    e.esquerdaValor = DoubleExtension::money(c.valorTotalAtivo());
    e.direitaRotulo = QStringLiteral("Liquidado");
    e.direitaValor = DoubleExtension::money(c.valorTotalLiquidado());
    frame_->mostrar(e);
    // Comes last because the new amounts change the row's natural width.
    medirTotais();
}
