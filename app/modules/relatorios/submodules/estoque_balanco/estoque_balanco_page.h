#pragma once

#include <memory>
#include <vector>

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/stores/observable.h"

class EstoqueBalancoController;
class ProdutoSelectWidgetController;
class RelatorioFrame;
struct BalancoEstoqueRelLinha;

// "Balanço de estoque": the differences of the finalised stock counts of a period.
class EstoqueBalancoPage : public QWidget {
    Q_OBJECT
public:
    // Above this width the totals card names its sides in full.
    static constexpr int kLarguraCardRotulosLongos = 400;

    EstoqueBalancoPage(std::shared_ptr<EstoqueBalancoController> controller, std::shared_ptr<ProdutoSelectWidgetController> produto,
                       FiltroPeriodoController::Clock agora = {}, QWidget* parent = nullptr);
    ~EstoqueBalancoPage() override;

    EstoqueBalancoController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    ProdutoSelectWidgetController& produto() const { return *produto_; }
    // What "Filtrar" does; its failure goes to the error dialog.
    QCoro::Task<void> aplicarFiltros();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> construirFiltros();
    void mostrar();
    void rotularCard();

    std::shared_ptr<EstoqueBalancoController> controller_;
    std::shared_ptr<ProdutoSelectWidgetController> produto_;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    RelatorioFrame* frame_ = nullptr;
    std::unique_ptr<Reaction<int>> reacao_;
    std::shared_ptr<const std::vector<BalancoEstoqueRelLinha>> mostradas_;
};
