#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ClienteBuscaWidgetController;
class DispositivoBuscaWidgetController;
class FiltroOpcoesChipController;
class FiltroOrdenacaoController;
class FiltroPeriodoController;
class OperadorBuscaWidgetController;
class ProdutoBuscaWidgetController;
class RelatorioFrame;
class RelatorioPorProdutoController;
struct VendaPorProdutoDto;

// The screen of a report of sales per product: "Vendas por produto" or, with the cost chips,
// "Margem bruta".
class RelatorioPorProdutoPage : public QWidget {
    Q_OBJECT
public:
    struct Ambiente {
        std::function<QDateTime()> agora;
        std::shared_ptr<ProdutoBuscaWidgetController> produto;  // none: no group field
        std::function<std::shared_ptr<DispositivoBuscaWidgetController>()> dispositivo;
        // Runs when the page closes.
        std::function<void()> aoFechar;
    };
    // Which of the two reports.
    enum class Tipo { vendasPorProduto, margemBruta };

    RelatorioPorProdutoPage(Tipo tipo, std::shared_ptr<RelatorioPorProdutoController> controller, Ambiente ambiente,
                            QWidget* parent = nullptr);
    ~RelatorioPorProdutoPage() override;

    RelatorioPorProdutoController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    FiltroOrdenacaoController& ordenacao() const { return *ordenacao_; }
    FiltroOpcoesChipController* custo() const { return custo_.get(); }
    // What "Filtrar" does: awaited; a failure goes to the error dialog and every row stays.
    QCoro::Task<void> aplicarFiltros();

private:
    QList<QWidget*> construirFiltros();
    void mostrar();

    Tipo tipo_;
    std::shared_ptr<RelatorioPorProdutoController> controller_;
    Ambiente amb_;
    RelatorioFrame* frame_ = nullptr;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<ClienteBuscaWidgetController> cliente_;
    std::shared_ptr<OperadorBuscaWidgetController> operador_;
    std::shared_ptr<DispositivoBuscaWidgetController> dispositivo_;
    std::unique_ptr<FiltroOrdenacaoController> ordenacao_;
    std::unique_ptr<FiltroOpcoesChipController> custo_;
    std::unique_ptr<Reaction<int>> reacao_;
    std::shared_ptr<const std::vector<VendaPorProdutoDto>> mostradas_;
};
