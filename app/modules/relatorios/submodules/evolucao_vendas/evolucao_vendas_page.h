/*
 * Declares a page that joins a report controller, a set of filter controllers and four paged
 * charts. The caller supplies the surroundings through Ambiente, and the page creates the
 * remaining filter state itself. Page numbers from 0 to 3 index the buttons, charts and page
 * widgets alike.
 */
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ChartWidget;
class DispositivoBuscaWidgetController;
class EvolucaoVendasController;
class FiltroIntervaloDataHoraController;
class FiltroPeriodoController;
class OperadorBuscaWidgetController;
class ProdutoBuscaWidgetController;
class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class RelatorioFrame;

// "Evolução de vendas": four bar charts (hour, day of month, weekday, month) paged sideways
// under their four buttons, with the total of the filtered sales.
class EvolucaoVendasPage : public QWidget {
    Q_OBJECT
public:
    // What the page takes from outside. Only agora is passed on unchecked; produto may be null and
    // dispositivo may be empty, and the matching filters are then left out.
    struct Ambiente {
        // The clock handed to the period filter.
        std::function<QDateTime()> agora;
        std::shared_ptr<ProdutoBuscaWidgetController> produto;
        std::function<std::shared_ptr<DispositivoBuscaWidgetController>()> dispositivo;
    };

    EvolucaoVendasPage(std::shared_ptr<EvolucaoVendasController> controller, Ambiente ambiente, QWidget* parent = nullptr);
    ~EvolucaoVendasPage() override;

    EvolucaoVendasController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    FiltroIntervaloDataHoraController& intervalo() const { return *intervalo_; }
    // The index is not checked here or in grafico: it must be from 0 to 3.
    QPushButton* botao(int agrupamento) const { return botoes_[static_cast<size_t>(agrupamento)]; }
    ChartWidget* grafico(int agrupamento) const { return graficos_[static_cast<size_t>(agrupamento)]; }
    QLabel* total() const { return total_; }
    // Turns to a page: animated in 500 ms; the page shown does nothing.
    void irPara(int agrupamento);
    // Reads the filters when called, so later edits do not affect a query already started.
    QCoro::Task<void> aplicarFiltros();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> construirFiltros();
    void mostrar();
    void atualizarBotoes();
    void ajustarPaginas();

    std::shared_ptr<EvolucaoVendasController> controller_;
    Ambiente amb_;
    // The raw widget pointers here and below are not deleted by this class; the widgets belong to
    // Qt's parent tree.
    RelatorioFrame* frame_ = nullptr;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::unique_ptr<FiltroIntervaloDataHoraController> intervalo_;
    std::shared_ptr<OperadorBuscaWidgetController> operador_;
    // Null when there is no device filter.
    std::shared_ptr<DispositivoBuscaWidgetController> dispositivo_;
    std::array<QPushButton*, 4> botoes_{};
    std::array<ChartWidget*, 4> graficos_{};
    std::array<QWidget*, 4> paginasUma_{};
    QScrollArea* paginas_ = nullptr;
    // The strip as wide as four viewports, which the scroll area moves sideways.
    QWidget* faixa_ = nullptr;
    QVariantAnimation* animacao_ = nullptr;
    QLabel* total_ = nullptr;
    // Declared after controller_, so that even by default destruction order the reactions go
    // before the controller they read.
    std::unique_ptr<Reaction<int>> reacao_;
    std::unique_ptr<Reaction<int>> reacaoAgrupador_;
};
