#pragma once

#include <memory>
#include <vector>

#include <QAbstractListModel>
#include <QDateTime>
#include <QWidget>

#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"

class FiltrosHost;
class QListView;

// A small sales report that filters in-memory records through the filter panel: period,
// status and sort order.
struct DemoVenda {
    qint64 instante = 0;  // ms since the epoch
    static DemoVenda em(const QDateTime& d, int status, double valor) { return {d.toMSecsSinceEpoch(), status, valor}; }
    int status = 2;  // 2 ativa, 3 cancelada
    double valor = 0;
};

class DemoVendasModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    void setRows(std::vector<const DemoVenda*> r);
    std::vector<const DemoVenda*> rows;
};

class DemoRelatorioPage : public QWidget {
    Q_OBJECT
public:
    DemoRelatorioPage(std::vector<DemoVenda> vendas, FiltroPeriodoController::Clock agora,
                      FiltroPeriodoPickers pickers = FiltroPeriodoPickers::padrao(), QWidget* parent = nullptr);

    // The query of "Filtrar": the records of the period and statuses, in the chosen order.
    void aplicar();
    // The same predicate and order over the records, without the screen.
    static std::vector<const DemoVenda*> filtrar(const std::vector<DemoVenda>& vendas, const FiltroPeriodoController& periodo,
                                                 const FiltroVariasOpcoesController& status,
                                                 const FiltroOrdenacaoController& ordenacao);

    FiltroPeriodoController periodo;
    FiltroVariasOpcoesController status;
    FiltroOrdenacaoController ordenacao;
    FiltrosHost* host() const { return host_; }
    QListView* lista() const { return lista_; }
    DemoVendasModel& model() { return model_; }
    int aplicacoes = 0;

private:
    std::vector<DemoVenda> vendas_;
    FiltroPeriodoPickers pickers_;
    FiltrosHost* host_;
    QListView* lista_;
    DemoVendasModel model_;
};
