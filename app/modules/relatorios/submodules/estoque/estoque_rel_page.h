#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class EstoqueRelController;
class FiltroOrdenacaoController;
class NumericUpDownFormFieldWidget;
class ProdutoBuscaWidgetController;
class QLineEdit;
class RelatorioFrame;
struct ProdutoEstoqueRelDto;

// "Estoque de produtos": the stock report screen.
class EstoqueRelPage : public QWidget {
    Q_OBJECT
public:
    // `produto` is the group/subgroup lookup; none leaves it out.
    EstoqueRelPage(std::shared_ptr<EstoqueRelController> controller, std::shared_ptr<ProdutoBuscaWidgetController> produto,
                   QWidget* parent = nullptr);
    ~EstoqueRelPage() override;

    EstoqueRelController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroOrdenacaoController& ordenacao() const { return *ordenacao_; }
    // The texts of the two bound fields ("Maior ou igual a:", "Menor ou igual a:").
    QLineEdit* minimo() const { return minimo_; }
    QLineEdit* maximo() const { return maximo_; }
    // What "Filtrar" does; a bound that is no number or a failed query goes to the error dialog.
    QCoro::Task<void> aplicarFiltros();

private:
    QList<QWidget*> construirFiltros();
    void mostrar();

    std::shared_ptr<EstoqueRelController> controller_;
    std::shared_ptr<ProdutoBuscaWidgetController> produto_;
    RelatorioFrame* frame_ = nullptr;
    std::unique_ptr<FiltroOrdenacaoController> ordenacao_;
    // Owned by the page: the panel's fields are rebuilt, the texts stay.
    QLineEdit* minimo_ = nullptr;
    QLineEdit* maximo_ = nullptr;
    std::unique_ptr<Reaction<int>> reacao_;
    std::shared_ptr<const std::vector<ProdutoEstoqueRelDto>> mostradas_;
};
