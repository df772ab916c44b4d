#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"

class QChart;
class QChartView;
class QScrollArea;

// One grouping's horizontal bar chart: a bar per row in list order, its caption on the left and
// its money value at the bar's end (inside when it fits). Its height is the larger of
// 48 + 15 x rows and the screen height less 220; it scrolls inside its card when taller.
class ChartWidget : public QWidget {
    Q_OBJECT
public:
    ChartWidget(std::vector<EvolucaoVendaDto> serie, std::function<QString(int)> legenda, QWidget* parent = nullptr);
    ~ChartWidget() override;
    void setSerie(std::vector<EvolucaoVendaDto> serie);
    // The chart's height for `linhas` rows on a screen `alturaTela` high.
    static int altura(int linhas, int alturaTela);
    QWidget* grafico() const;
    // The value captions placed now, in row order, and whether each sits inside its bar.
    QStringList rotulos() const;
    std::vector<bool> rotulosDentro() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void montar();
    void posicionarRotulos();

    std::vector<EvolucaoVendaDto> serie_;
    std::function<QString(int)> legenda_;
    QScrollArea* scroll_ = nullptr;
    QChartView* view_ = nullptr;
    class Rotulos;
    Rotulos* rotulos_ = nullptr;
};
