/*
 * Filters in-memory sales by period and status, orders them and shows the result in a list. The
 * filter panel calls aplicar(), which passes the page's controllers to filtrar() and hands the
 * result to the model. That result holds pointers into the page's own vector, so the vector must
 * not change or move while the model shows them.
 */
#include "demo_relatorio.h"

#include <algorithm>
#include <limits>

#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "shared/components/filtros/filtros_widget.h"

QVariant DemoVendasModel::data(const QModelIndex& index, int role) const
{
    // An invalid index, a row past the end or another role gives an empty value, which the view
    // takes as nothing to draw.
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= rows.size()) return {};
    const DemoVenda* v = rows[size_t(index.row())];
    return QStringLiteral("%1  %2  R$ %3")
        .arg(QDateTime::fromMSecsSinceEpoch(v->instante).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
             v->status == 3 ? QStringLiteral("Cancelada") : QStringLiteral("Ativa"))
        .arg(v->valor, 0, 'f', 2);
}

void DemoVendasModel::setRows(std::vector<const DemoVenda*> r)
{
    // The reset calls must surround the swap, so that the view drops its old indexes before it
    // reads new rows.
    beginResetModel();
    rows = std::move(r);
    endResetModel();
}

DemoRelatorioPage::DemoRelatorioPage(std::vector<DemoVenda> vendas, FiltroPeriodoController::Clock agora,
                                     FiltroPeriodoPickers pickers, QWidget* parent)
    : QWidget(parent),
      periodo(std::move(agora)),
      status({{QStringLiteral("Ativa"), 2}, {QStringLiteral("Cancelada"), 3}}, {2}),
      ordenacao({{QStringLiteral("Data"), 0}, {QStringLiteral("Valor"), 1}}, 0),
      vendas_(std::move(vendas)),
      pickers_(std::move(pickers))
{
    setObjectName(QStringLiteral("DemoRelatorioPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    periodo.setHoje();
    lista_ = new QListView;
    lista_->setObjectName(QStringLiteral("Lista vendas"));
    lista_->setUniformItemSizes(true);
    lista_->setModel(&model_);
    FiltrosHost::Options o;
    // Builds the widgets on each call, while the controllers belong to the page and keep the
    // chosen values.
    o.filtros = [this] {
        return QList<QWidget*>{new FiltroPeriodoWidget(periodo, pickers_),
                               new FiltroVariasOpcoesChipWidget(status, QStringLiteral("Status")),
                               new FiltroOrdenacaoWidget(ordenacao)};
    };
    o.aplicar = [this] { aplicar(); };
    host_ = new FiltrosHost(lista_, std::move(o));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    AppBarWidget::Options bar;
    // The bar takes its filter button from the host, so the host has to exist first.
    bar.actions = {host_->filterAction()};
    col->addWidget(new AppBarWidget(QStringLiteral("Vendas"), bar));
    col->addWidget(host_, 1);
}

std::vector<const DemoVenda*> DemoRelatorioPage::filtrar(const std::vector<DemoVenda>& vendas,
                                                         const FiltroPeriodoController& periodo,
                                                         const FiltroVariasOpcoesController& status,
                                                         const FiltroOrdenacaoController& ordenacao)
{
    const std::optional<QDateTime> inicio = periodo.dataHoraInicial.peek();
    // The end is exclusive: a sale exactly at that instant is left out, while one exactly at the
    // start is kept.
    const std::optional<QDateTime> fim = periodo.fimExclusivo();
    const std::vector<int>& aceitos = status.itensSelecionados.items();
    // A lookup table by status: selecting 2 sets aceita[2]. Values outside 0 to 7 are skipped here
    // and again in the loop, so the index stays in bounds. With nothing selected, no sale passes.
    bool aceita[8] = {};
    for (int s : aceitos)
        if (s >= 0 && s < 8) aceita[s] = true;
    // A missing limit becomes the extreme value, which leaves that side of the period open.
    const qint64 de = inicio ? inicio->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const qint64 ate = fim ? fim->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    std::vector<const DemoVenda*> out;
    out.reserve(vendas.size());
    for (const DemoVenda& v : vendas) {
        const qint64 t = v.instante;
        if (t >= de && t < ate && v.status >= 0 && v.status < 8 && aceita[v.status]) out.push_back(&v);
    }
    const bool asc = ordenacao.ascendente.peek();
    // By value, equal amounts keep their input order in both directions. Otherwise the input order
    // is kept or reversed, so ordering by date relies on the sales arriving oldest first.
    if (ordenacao.itemSelecionado.peek() == 1)
        std::stable_sort(out.begin(), out.end(), [asc](auto* a, auto* b) { return asc ? a->valor < b->valor : a->valor > b->valor; });
    else if (!asc)
        std::reverse(out.begin(), out.end());
    return out;
}

void DemoRelatorioPage::aplicar()
{
    ++aplicacoes;
    model_.setRows(filtrar(vendas_, periodo, status, ordenacao));
}
