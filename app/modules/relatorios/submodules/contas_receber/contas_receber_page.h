/*
 * Declares the receivables screen, a widget that joins filter controllers, a report frame and a
 * report controller. The page owns the filter controllers and shares the report controller, while
 * the widgets are held by plain pointers under Qt's parent ownership. A reaction links the report
 * controller's state to the private display method.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ClienteBuscaWidgetController;
class ContasReceberController;
class DispositivoBuscaWidgetController;
class FiltroOpcoesChipController;
class FiltroOrdenacaoController;
class FiltroPeriodoController;
class QScrollArea;
class RelatorioFrame;
struct ContaReceberLinha;

// "Contas a receber": the receivables report screen.
class ContasReceberPage : public QWidget {
    Q_OBJECT
public:
    // Each callback except agora is tested before use and may be empty; agora is passed to the
    // period filter as it is.
    struct Ambiente {
        std::function<QDateTime()> agora;
        // The dashboard's flag: read at opening (it filters at once then) and cleared.
        std::function<bool()> abertoPeloDashboard;
        std::function<void()> limparAbertoPeloDashboard;
        std::function<std::shared_ptr<DispositivoBuscaWidgetController>()> dispositivo;
    };

    ContasReceberPage(std::shared_ptr<ContasReceberController> controller, Ambiente ambiente, QWidget* parent = nullptr);
    // Defined in the source file, where the types declared above are complete, as unique_ptr needs
    // to destroy them.
    ~ContasReceberPage() override;

    ContasReceberController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    FiltroOpcoesChipController& tipoPeriodo() const { return *tipoPeriodo_; }
    FiltroOpcoesChipController& situacao() const { return *situacao_; }
    FiltroOrdenacaoController& ordenacao() const { return *ordenacao_; }
    ClienteBuscaWidgetController& cliente() const { return *cliente_; }
    // The totals row scrolls sideways while it is wider than the card.
    QScrollArea* totais() const { return totais_; }
    // Takes the filter values as they stand at the call; later edits wait for the next one.
    QCoro::Task<void> aplicarFiltros();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> construirFiltros();
    void montarTotais();
    void mostrar();
    void medirTotais();

    std::shared_ptr<ContasReceberController> controller_;
    Ambiente amb_;
    RelatorioFrame* frame_ = nullptr;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<ClienteBuscaWidgetController> cliente_;
    // Null when there is no device filter.
    std::shared_ptr<DispositivoBuscaWidgetController> dispositivo_;
    std::unique_ptr<FiltroOpcoesChipController> tipoPeriodo_;
    std::unique_ptr<FiltroOpcoesChipController> situacao_;
    std::unique_ptr<FiltroOrdenacaoController> ordenacao_;
    std::unique_ptr<Reaction<int>> reacao_;
    // The list the frame now shows, kept to tell by pointer whether the controller has a new one.
    std::shared_ptr<const std::vector<ContaReceberLinha>> mostradas_;
    QScrollArea* totais_ = nullptr;
    // Null until montarTotais has rebuilt the card, which medirTotais relies on to know whether
    // there is anything to measure.
    QWidget* linhaTotais_ = nullptr;
};
