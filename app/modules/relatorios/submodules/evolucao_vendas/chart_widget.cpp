/*
 * Draws one series of grouped sales as horizontal bars with money captions that the widget
 * positions itself. montar() builds a whole new chart from serie_ at construction and on each
 * setSerie(), while posicionarRotulos() only moves the existing captions. It runs after a build,
 * when the plot area changes, and on resize and show. Captions and their inside flags are indexed
 * by row in list order, although the bars are fed to the chart in reverse.
 */
#include "modules/relatorios/submodules/evolucao_vendas/chart_widget.h"

#include <algorithm>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QHorizontalBarSeries>
#include <QScreen>
#include <QScrollArea>
#include <QValueAxis>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "utilvano/extensions/double_extension.h"

namespace {
constexpr int kAfastamento = 4;
}

// The value captions over the bars, placed from the bars' geometry after each layout.
class ChartWidget::Rotulos {
public:
    // One entry per row of serie_, in the same order. The chart owns the items as their parent, so
    // the pointers are valid only as long as that chart is.
    std::vector<QGraphicsSimpleTextItem*> itens;
    std::vector<bool> dentro;
};

ChartWidget::ChartWidget(std::vector<EvolucaoVendaDto> serie, std::function<QString(int)> legenda, QWidget* parent)
    : QWidget(parent), serie_(std::move(serie)), legenda_(std::move(legenda)), rotulos_(new Rotulos)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("cardGrafico"));
    card->setStyleSheet(QStringLiteral("#cardGrafico { background: white; border-radius: 12px; }"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(15, 0, 15, 15);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The view follows the width of the scroll area, while the minimum height set in montar()
    // makes the area scroll when the chart is taller.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_ = new QChartView;
    view_->setRenderHint(QPainter::Antialiasing);
    // The page gives the width; the chart never holds it wider.
    view_->setMinimumWidth(0);
    view_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    scroll_->setWidget(view_);
    cl->addWidget(scroll_);
    col->addWidget(card);
    montar();
}

// Frees only the two vectors; the caption items go with the chart that owns them.
ChartWidget::~ChartWidget() { delete rotulos_; }

QWidget* ChartWidget::grafico() const { return view_; }

// On a 768-high screen, 10 rows give max(548, 198) = 548, so the chart fills the space. 40 rows
// give max(548, 648) = 648, and the rows decide.
int ChartWidget::altura(int linhas, int alturaTela) { return std::max(alturaTela - 220, 48 + 15 * linhas); }

void ChartWidget::setSerie(std::vector<EvolucaoVendaDto> serie)
{
    serie_ = std::move(serie);
    montar();
}

QStringList ChartWidget::rotulos() const
{
    QStringList out;
    for (auto* i : rotulos_->itens) out << i->text();
    return out;
}

std::vector<bool> ChartWidget::rotulosDentro() const { return rotulos_->dentro; }

void ChartWidget::montar()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* set = new QBarSet(QStringLiteral("evolucao_vendas"));
    set->setColor(AppTheme::primary());
    set->setBorderColor(AppTheme::primary());
    QStringList categorias;
    double maximo = 0;
    // The categories run down in list order: the axis counts from the bottom.
    for (auto it = serie_.rbegin(); it != serie_.rend(); ++it) {
        *set << it->valorTotal;
        // Without a legend function the bare grouping key is the caption.
        categorias << (legenda_ ? legenda_(it->agrupador) : QString::number(it->agrupador));
        maximo = std::max(maximo, it->valorTotal);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.7);
    chart->addSeries(series);
    auto* categoriasEixo = new QBarCategoryAxis;
    // QBarCategoryAxis does not append duplicates, so the legend must give a distinct text per row
    // for labels and bars to stay aligned.
    categoriasEixo->append(categorias);
    categoriasEixo->setGridLineVisible(false);
    categoriasEixo->setLineVisible(false);
    chart->addAxis(categoriasEixo, Qt::AlignLeft);
    series->attachAxis(categoriasEixo);
    auto* valores = new QValueAxis;
    // The 2% of headroom keeps the longest bar off the edge: a maximum of 500 gives a range up to
    // 510. With no rows or only zeros, the range falls back to 0 to 1 so that it is never empty.
    valores->setRange(0, maximo > 0 ? maximo * 1.02 : 1);
    valores->setVisible(false);
    chart->addAxis(valores, Qt::AlignBottom);
    series->attachAxis(valores);

    QChart* antigo = view_->chart();
    view_->setChart(chart);
    // setChart() releases the previous chart to the caller, so it must be deleted here. Its
    // captions die with it, which is why the lists are cleared straight afterwards.
    if (antigo && antigo != chart) delete antigo;
    rotulos_->itens.clear();
    rotulos_->dentro.clear();
    QFont f = font();
    f.setPixelSize(12);
    for (const EvolucaoVendaDto& e : serie_) {
        auto* item = new QGraphicsSimpleTextItem(DoubleExtension::money(e.valorTotal), chart);
        item->setFont(f);
        // Above the bars.
        item->setZValue(10);
        rotulos_->itens.push_back(item);
        // A placeholder that keeps both vectors the same length until posicionarRotulos() works
        // out the real value.
        rotulos_->dentro.push_back(false);
    }
    // Connected only now that there is a caption for each row, because posicionarRotulos() indexes
    // them by row. The connection ends when this chart is deleted.
    connect(chart, &QChart::plotAreaChanged, this, [this] { posicionarRotulos(); });
    const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    view_->setMinimumHeight(altura(static_cast<int>(serie_.size()), tela ? tela->availableGeometry().height() : 768));
    posicionarRotulos();
}

void ChartWidget::posicionarRotulos()
{
    QChart* chart = view_->chart();
    if (!chart || chart->series().isEmpty()) return;
    auto* series = chart->series().first();
    const QRectF area = chart->plotArea();
    const int n = static_cast<int>(serie_.size());
    if (n == 0 || area.height() <= 0) return;
    // Each row gets an equal slice of the plot height, counted from the top. With 200 pixels and 4
    // rows the slice is 50, so a caption 16 high in row 1 starts at 50 + 17 = 67 below the top.
    const double passo = area.height() / n;
    for (int i = 0; i < n; ++i) {
        QGraphicsSimpleTextItem* item = rotulos_->itens[static_cast<size_t>(i)];
        // Only x is used: it is the pixel where the bar for this value ends.
        const QPointF fim = chart->mapToPosition(QPointF(serie_[static_cast<size_t>(i)].valorTotal, 0), series);
        const QRectF texto = item->boundingRect();
        const double y = area.top() + passo * i + (passo - texto.height()) / 2;
        const double largura = fim.x() - area.left();
        // The caption needs its own width plus 4 pixels on either side. One 60 wide goes inside,
        // in white, from a bar of 68 up; on a shorter bar it stands dark, 4 pixels past the end.
        const bool dentro = largura >= texto.width() + 2 * kAfastamento;
        rotulos_->dentro[static_cast<size_t>(i)] = dentro;
        item->setBrush(dentro ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21));
        item->setPos(dentro ? fim.x() - kAfastamento - texto.width() : fim.x() + kAfastamento, y);
    }
}

void ChartWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    posicionarRotulos();
}

void ChartWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    posicionarRotulos();
}
