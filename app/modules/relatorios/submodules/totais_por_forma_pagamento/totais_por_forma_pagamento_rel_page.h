#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class DispositivoBuscaWidgetController;
class FiltroPeriodoController;
class QToolButton;
class RelatorioFrame;
class TotaisPorFormaPagamentoRelController;
struct OperacoesPorFormaPagamentoArgs;
struct TotalPorFormaPagamentoRelDto;

// "Totais por forma de pagamento": the eight forms of payment of a period; a form above 0 opens
// its operations.
class TotaisPorFormaPagamentoRelPage : public QWidget {
    Q_OBJECT
public:
    struct Ambiente {
        std::function<QDateTime()> agora;
        std::function<std::shared_ptr<DispositivoBuscaWidgetController>()> dispositivo;
        // Opens the operations page of a form.
        std::function<QCoro::Task<void>(OperacoesPorFormaPagamentoArgs)> abrirOperacoes;
    };

    TotaisPorFormaPagamentoRelPage(std::shared_ptr<TotaisPorFormaPagamentoRelController> controller, Ambiente ambiente,
                                   QWidget* parent = nullptr);
    ~TotaisPorFormaPagamentoRelPage() override;

    TotaisPorFormaPagamentoRelController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    QToolButton* botaoPdf() const { return pdf_; }
    QCoro::Task<void> filtrar();
    // The operations of the row at `linha`, with the period and device of the last run; nothing
    // for a row at 0 or below.
    QCoro::Task<void> visualizarConferenciaOperacao(int linha);
    QCoro::Task<void> exportarParaPdf();

private:
    QList<QWidget*> drawer();
    void mostrar();

    std::shared_ptr<TotaisPorFormaPagamentoRelController> controller_;
    Ambiente amb_;
    RelatorioFrame* frame_ = nullptr;
    QToolButton* pdf_ = nullptr;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<DispositivoBuscaWidgetController> dispositivo_;
    std::unique_ptr<Reaction<int>> reacao_;
    std::shared_ptr<const std::vector<TotalPorFormaPagamentoRelDto>> mostradas_;
};
