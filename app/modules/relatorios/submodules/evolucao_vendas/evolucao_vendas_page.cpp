/*
 * Builds a report page in which four charts sit side by side on a wide strip inside a scroll area,
 * and turning a page means moving the horizontal scrollbar. The filter widgets write to small
 * controllers held by the page; aplicarFiltros gathers their values and awaits the report
 * controller's filtrar. Results come back through two reactions: one redraws charts, total and
 * frame state, the other restyles the page buttons. The controller's agrupador is the shared
 * record of the current page, written by button clicks and finished drags alike, and read again
 * whenever the strip is resized.
 */
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_page.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"
#include "modules/operador/components/operador_busca_widget.h"
#include "modules/produto/components/busca/produto_busca_widget.h"
#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/evolucao_vendas/chart_widget.h"
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_controller.h"
#include "shared/components/filtros/filtro_intervalo_data_hora_controller.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "utilvano/extensions/double_extension.h"

EvolucaoVendasPage::EvolucaoVendasPage(std::shared_ptr<EvolucaoVendasController> controller, Ambiente ambiente, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("evolucaoVendasPage"));
    setProperty("page", true);
    // Qt paints a style sheet background on a plain QWidget subclass only when this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    periodo_ = std::make_unique<FiltroPeriodoController>(amb_.agora);
    intervalo_ = std::make_unique<FiltroIntervaloDataHoraController>();
    operador_ = std::make_shared<OperadorBuscaWidgetController>();
    operador_->setOperadorAdmin(true);
    // The device factory may be empty, or may return null. Both leave dispositivo_ null, and then
    // construirFiltros adds no device field and aplicarFiltros sends no device.
    if (amb_.dispositivo) dispositivo_ = amb_.dispositivo();

    // The body: buttons, pages, total.
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(0);
    auto* botoesArea = new QScrollArea;
    botoesArea->setFrameShape(QFrame::NoFrame);
    botoesArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    botoesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    botoesArea->setWidgetResizable(true);
    botoesArea->setFixedHeight(44);
    auto* botoesLinha = new QWidget;
    auto* bl = new QHBoxLayout(botoesLinha);
    bl->setContentsMargins(15, 0, 15, 0);
    // Four buttons with five equal stretches around them share out the row's spare width. The
    // index i is captured by value, so each click keeps its own page number.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(EvolucaoVendasController::titulo()[i]);
        b->setObjectName(QStringLiteral("paginaEvolucao%1").arg(i));
        b->setProperty("variant", "text");
        b->setMinimumWidth(0);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, i] { irPara(i); });
        botoes_[static_cast<size_t>(i)] = b;
        bl->addStretch(1);
        bl->addWidget(b);
    }
    bl->addStretch(1);
    botoesArea->setWidget(botoesLinha);
    col->addWidget(botoesArea);

    paginas_ = new QScrollArea;
    paginas_->setObjectName(QStringLiteral("paginasEvolucao"));
    paginas_->setFrameShape(QFrame::NoFrame);
    paginas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paginas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    faixa_ = new QWidget;
    auto* fl = new QHBoxLayout(faixa_);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto* pagina = new QWidget;
        paginasUma_[static_cast<size_t>(i)] = pagina;
        auto* pl = new QVBoxLayout(pagina);
        pl->setContentsMargins(15, 8, 15, 0);
        // The chart starts with an empty series, which mostrar fills later. Its label function
        // keeps the chart's own i, since the same key is described differently for each grouping,
        // and it calls a static method, so it holds no pointer to the controller.
        auto* g = new ChartWidget({}, [i](int chave) { return EvolucaoVendasController::getDescricaoAgrupador(i, chave); });
        graficos_[static_cast<size_t>(i)] = g;
        pl->addWidget(g);
        fl->addWidget(pagina);
    }
    paginas_->setWidget(faixa_);
    // The viewport is watched rather than the scroll area because page sizes are taken from the
    // viewport's width and height.
    paginas_->viewport()->installEventFilter(this);
    // Dragged with the mouse or a finger, it settles on the nearest page.
    QScroller::grabGesture(paginas_->viewport(), QScroller::LeftMouseButtonGesture);
    // When a drag ends, the nearest page is found by adding half a page before the integer
    // division. With a width of 400 and a scroll value of 650, (650 + 200) / 400 gives page 2 and
    // the bar settles at 800. A value of 550 gives page 1 and goes back to 400.
    connect(QScroller::scroller(paginas_->viewport()), &QScroller::stateChanged, this, [this](QScroller::State s) {
        // While the animation runs it is the one moving the scrollbar, so snapping here would
        // fight it.
        if (s != QScroller::Inactive || animacao_->state() == QAbstractAnimation::Running) return;
        // A viewport without width would otherwise cause a division by zero.
        const int largura = std::max(1, paginas_->viewport()->width());
        const int pagina = std::clamp((paginas_->horizontalScrollBar()->value() + largura / 2) / largura, 0, 3);
        // irPara is not used here, as it returns at once for the page already recorded, and a
        // short drag that ends on the same page must still be aligned.
        controller_->setAgrupador(pagina);
        paginas_->horizontalScrollBar()->setValue(pagina * largura);
    });
    col->addWidget(paginas_, 1);

    auto* rotulo = new QLabel(QStringLiteral("Total das vendas filtradas"));
    rotulo->setAlignment(Qt::AlignCenter);
    rotulo->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161; margin-top: 4px;"));
    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("totalEvolucao"));
    total_->setAlignment(Qt::AlignCenter);
    total_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; margin-bottom: 4px;"));
    col->addWidget(rotulo);
    col->addWidget(total_);
    col->addSpacing(15);

    animacao_ = new QVariantAnimation(this);
    animacao_->setDuration(500);
    animacao_->setEasingCurve(QEasingCurve::InOutCubic);
    // The animation only produces numbers; each one becomes a scrollbar position in pixels.
    connect(animacao_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { paginas_->horizontalScrollBar()->setValue(v.toInt()); });

    // The callbacks below hold a QPointer, which turns null when the page is destroyed, so a late
    // call does nothing.
    QPointer<EvolucaoVendasPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = QStringLiteral("Evolução de vendas");
    op.nome = QStringLiteral("evolucaoVendas");
    op.conteudo = corpo;
    op.semTotais = true;
    op.filtros = [this] { return construirFiltros(); };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    frame_ = new RelatorioFrame(std::move(op));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(frame_);

    auto* c = controller_.get();
    // The first function packs what the page depends on into one int: bit 0 is "filtering", bit 1
    // is "filtered", and the bits above hold the number of entries in the four series. With 24
    // entries, filtered and idle, the value is 24 * 4 + 2 = 98. A new input that mostrar must
    // follow has to be added to this value as well.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            int n = 0;
            for (int i = 0; i < 4; ++i) n += static_cast<int>(c->vendas(i).size());
            return (c->filtrando() ? 1 : 0) | (c->evolucaoDasVendasFiltrada() ? 2 : 0) | (n << 2);
        },
        [self](const int&) {
            if (self) self->mostrar();
        });
    reacaoAgrupador_ = std::make_unique<Reaction<int>>([c] { return c->agrupador(); }, [self](const int&) {
        if (self) self->atualizarBotoes();
    });
    // The first state is drawn by direct calls, so the page does not depend on a later change to
    // show its totals and the selected button. Setting today's period only prepares the filter; no
    // query starts here.
    periodo_->setHoje();
    mostrar();
    atualizarBotoes();
}

// The reactions hold a raw controller pointer and call back into the page's widgets, so they are
// dropped first, while both are still whole.
EvolucaoVendasPage::~EvolucaoVendasPage()
{
    reacao_.reset();
    reacaoAgrupador_.reset();
}

// Builds new widgets without a parent at each call, so the caller has to take them over. The
// chosen values live in the page's controllers, not in the widgets, and therefore outlast them.
// Product and device fields appear only when their controllers exist.
QList<QWidget*> EvolucaoVendasPage::construirFiltros()
{
    QList<QWidget*> campos{new FiltroPeriodoWidget(*periodo_), new FiltroIntervaloDataHoraWidget(*intervalo_)};
    if (amb_.produto) campos << new ProdutoBuscaWidget(amb_.produto);
    campos << new OperadorBuscaWidget(operador_, QStringLiteral("Usuário"));
    if (dispositivo_) campos << new DispositivoBuscaWidget(dispositivo_);
    return campos;
}

QCoro::Task<void> EvolucaoVendasPage::aplicarFiltros()
{
    QPointer<EvolucaoVendasPage> self(this);
    // This copy keeps the controller alive during the await, even if the page is destroyed
    // meanwhile.
    auto c = controller_;
    // An optional left empty means that nothing was chosen in that field. These locals live in the
    // coroutine frame, so the lambda below may refer to them until the await ends.
    std::optional<QString> grupo, subgrupo, dispositivo, operador;
    if (amb_.produto && amb_.produto->grupo.peek()) grupo = amb_.produto->grupo.peek()->base.id;
    if (amb_.produto && amb_.produto->subgrupo.peek()) subgrupo = amb_.produto->subgrupo.peek()->base.id;
    if (dispositivo_) dispositivo = dispositivo_->idDispositivo();
    if (operador_->operador.peek()) operador = operador_->operador.peek()->base.id;
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        return c->filtrar(periodo_->dataHoraInicial.peek(), RelatorioAmbiente::fimDoPeriodo(*periodo_),
                          intervalo_->tipoIntervalo.peek(), intervalo_->intervaloInicial.peek(),
                          intervalo_->intervaloFinal.peek(), grupo, subgrupo, dispositivo, operador);
    });
    co_await std::move(acao);
}

// Records the page before moving, so the buttons can change at the start of the slide instead of
// at its end. Numbers outside 0 to 3 are ignored.
void EvolucaoVendasPage::irPara(int agrupamento)
{
    if (agrupamento == controller_->agrupador.peek() || agrupamento < 0 || agrupamento > 3) return;
    controller_->setAgrupador(agrupamento);
    // Stopping first and starting from the present scroll value lets a second click take over
    // halfway without a jump. With a width of 400, going to page 2 ends at 800.
    animacao_->stop();
    animacao_->setStartValue(paginas_->horizontalScrollBar()->value());
    animacao_->setEndValue(agrupamento * paginas_->viewport()->width());
    animacao_->start();
}

void EvolucaoVendasPage::atualizarBotoes()
{
    const int atual = controller_->agrupador.peek();
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = botoes_[static_cast<size_t>(i)];
        const bool sel = i == atual;
        b->setStyleSheet(sel ? QStringLiteral("font-size: 15px; font-weight: 500; color: #212121;")
                             : QStringLiteral("font-size: 15px; font-weight: 400; color: rgba(33,33,33,128);"));
        b->setProperty("selecionado", sel);
    }
}

void EvolucaoVendasPage::ajustarPaginas()
{
    // Each page is the viewport's width; the strip holds the four side by side.
    const int largura = paginas_->viewport()->width();
    const int altura = paginas_->viewport()->height();
    // The scroll area does not resize its content, so these fixed sizes define the scroll range.
    // With a viewport 400 wide the strip is 1600, and the bar runs from 0 to 1200, the start of
    // page 3.
    for (QWidget* p : paginasUma_) p->setFixedSize(largura, altura);
    faixa_->setFixedSize(largura * 4, altura);
    // After a change of width the old pixel position would fall between two pages, so it is worked
    // out again from the page number, unless an animation is moving the bar.
    if (animacao_->state() != QAbstractAnimation::Running)
        paginas_->horizontalScrollBar()->setValue(controller_->agrupador.peek() * largura);
}

bool EvolucaoVendasPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == paginas_->viewport() && event->type() == QEvent::Resize) ajustarPaginas();
    // The resize is only observed; passing it to the base class lets the viewport still receive
    // it.
    return QWidget::eventFilter(watched, event);
}

// Copies the controller's whole state to the widgets, whatever has changed, so it can be called at
// any time and repeated without harm.
void EvolucaoVendasPage::mostrar()
{
    const EvolucaoVendasController& c = *controller_;
    for (int i = 0; i < 4; ++i) graficos_[static_cast<size_t>(i)]->setSerie(c.vendas(i));
    total_->setText(DoubleExtension::money(c.valorTotal()));
    RelatorioFrame::Estado e;
    e.filtrando = c.filtrando.peek();
    e.filtrado = c.evolucaoDasVendasFiltrada.peek();
    e.temLinhas = c.temItens();
    frame_->mostrar(e);
    ajustarPaginas();
}
