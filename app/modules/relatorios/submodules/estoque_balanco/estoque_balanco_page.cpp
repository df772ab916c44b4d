/*
 * Builds the stock count report page around a shared frame that calls back for the filter widgets,
 * the filtering and the export. Applying the filters reads the period and product and awaits the
 * controller. A reaction on the controller's flags and row count then leads to mostrar, which
 * hands rows, totals and state to the frame. The frame must exist before the reaction and the
 * first mostrar, as both lead to code that uses it.
 */
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_page.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/produto/components/busca/produto_select_widget.h"
#include "modules/relatorios/components/card_totalizadores.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "utilvano/extensions/double_extension.h"

EstoqueBalancoPage::EstoqueBalancoPage(std::shared_ptr<EstoqueBalancoController> controller,
                                       std::shared_ptr<ProdutoSelectWidgetController> produto, FiltroPeriodoController::Clock agora,
                                       QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), produto_(std::move(produto))
{
    setObjectName(QStringLiteral("estoqueBalancoPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    // The product controller may be passed as null; later code dereferences it unchecked, so one
    // is made here.
    if (!produto_) produto_ = std::make_shared<ProdutoSelectWidgetController>();
    // Has to exist before the frame is filled, because the frame's filter callback,
    // construirFiltros, dereferences periodo_.
    periodo_ = std::make_unique<FiltroPeriodoController>(std::move(agora));
    periodo_->setHoje();

    QPointer<EstoqueBalancoPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = QStringLiteral("Balanço de estoque");
    op.nome = QStringLiteral("estoqueBalanco");
    op.cabecalhoEsquerda = QStringLiteral("Produto");
    op.cabecalhoDireita = QStringLiteral("Diferença");
    op.notas = {QStringLiteral("* Somente balanços de estoque finalizados são contabilizados.")};
    op.linhasSubtitulo = 2;
    op.textoCarregando = QStringLiteral("Carregando balanço");
    op.textoGerando = QStringLiteral("Gerando relatório.");
    op.filtros = [this] { return construirFiltros(); };
    // The guarded pointer becomes null when the page is destroyed, so a late call does nothing.
    // The task is detached because this callback cannot await it.
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    op.exportar = RelatorioFrame::exportacao(controller_);
    frame_ = RelatorioFrame::preencher(this, std::move(op));

    // Losses in red at the left, gains in dark blue at the right, each quantity over its cost.
    CardTotalizadores* card = frame_->card();
    card->leftValue()->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #D32F2F; background: transparent;"));
    card->rightValue()->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #0D2A6B; background: transparent;"));
    // Lets eventFilter see the card's own resizes, on which the choice of its labels depends.
    card->installEventFilter(this);

    auto* c = controller_.get();
    // Packs all that should refresh the page into one number: the flags in the three lowest bits,
    // the row count above them. Five rows after a finished filtering give 4 + (5 << 3) = 44. Each
    // filtering switches isLoading on and off, so the number moves even when the new list is as
    // long as the old one.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            return (c->isLoading() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0) | (c->filtrado() ? 4 : 0) |
                   (static_cast<int>(c->balancosItens().size()) << 3);
        },
        [self](const int&) {
            if (self) self->mostrar();
        });
    mostrar();
}

// Ends the reaction while all members still exist, so it can no longer call mostrar on a page
// being taken apart.
EstoqueBalancoPage::~EstoqueBalancoPage() { reacao_.reset(); }

// The widgets are new on each call but work on the page's own controllers, from which
// aplicarFiltros reads the chosen values.
QList<QWidget*> EstoqueBalancoPage::construirFiltros() { return {new FiltroPeriodoWidget(*periodo_), new ProdutoSelectWidget(produto_)}; }

QCoro::Task<void> EstoqueBalancoPage::aplicarFiltros()
{
    QPointer<EstoqueBalancoPage> self(this);
    // This copy keeps the controller alive in the coroutine while the filtering is suspended, even
    // if the page is closed meanwhile.
    auto c = controller_;
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        // The end's whole last second counts: a count stamped 23:59:30 belongs to its day.
        const std::optional<QDateTime> fim = RelatorioAmbiente::fimDoPeriodo(*periodo_);
        return c->filtrar(periodo_->dataHoraInicial.peek(), fim, produto_->produto.peek());
    });
    co_await std::move(acao);
}

// Only watches: the event goes on to the base class in either case, so the card still handles its
// resize.
bool EstoqueBalancoPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == frame_->card() && event->type() == QEvent::Resize) rotularCard();
    return QWidget::eventFilter(watched, event);
}

// The limit itself still gets the short labels: 400 wide shows "Negativa", 401 "Diferença
// negativa".
void EstoqueBalancoPage::rotularCard()
{
    const bool longos = frame_->card()->width() > kLarguraCardRotulosLongos;
    frame_->card()->leftLabel()->setText(longos ? QStringLiteral("Diferença negativa") : QStringLiteral("Negativa"));
    frame_->card()->rightLabel()->setText(longos ? QStringLiteral("Diferença positiva") : QStringLiteral("Positiva"));
}

void EstoqueBalancoPage::mostrar()
{
    const EstoqueBalancoController& c = *controller_;
    const auto linhas = c.balancosItensSnapshot();
    // A successful filtering installs a new vector, so an equal pointer means the same rows and a
    // mere change of flags does not rebuild the list. The row callback holds its own reference,
    // which keeps the shown rows alive after the controller has swapped its list.
    if (linhas != mostradas_) {
        mostradas_ = linhas;
        frame_->setLinhas(
            {static_cast<int>(linhas->size()), [linhas](int i) { return EstoqueBalancoController::linhaTela((*linhas)[static_cast<size_t>(i)]); }});
    }
    const EstoqueBalancoController::Totais& t = c.totais();
    RelatorioFrame::Estado e;
    e.filtrando = c.isLoading.peek();
    e.gerando = c.gerandoRelatorio.peek();
    e.filtrado = c.filtrado.peek();
    e.temLinhas = !linhas->empty();
    e.esquerdaValor = DoubleExtension::formatted(t.qtdNegativa) + QLatin1Char('\n') + DoubleExtension::money(t.valorTotalNegativo);
    e.direitaValor = DoubleExtension::formatted(t.qtdPositiva) + QLatin1Char('\n') + DoubleExtension::money(t.valorTotalPositivo);
    frame_->mostrar(e);
    // Also called here because the constructor needs the labels before any resize has arrived.
    rotularCard();
}
