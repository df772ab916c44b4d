/*
 * A widget that owns the filter controllers of the commissions report and shows what
 * ComissoesRelController publishes. aplicarFiltros carries the choices from the filters to the
 * report controller, and the reaction answers its changes by calling mostrar, which fills the
 * frame. The accessors hand out the page's own collaborators without passing on ownership.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ComissoesRelController;
class FiltroOpcoesChipController;
class FiltroOrdenacaoController;
class FiltroPeriodoController;
class OperadorBuscaWidgetController;
class RelatorioFrame;
class TaxaServicoBuscaWidgetController;
struct ComissaoRelDto;

// "Comissões": the commissions report screen.
class ComissoesRelPage : public QWidget {
    Q_OBJECT
public:
    explicit ComissoesRelPage(std::shared_ptr<ComissoesRelController> controller, std::function<QDateTime()> agora = {},
                              QWidget* parent = nullptr);
    ~ComissoesRelPage() override;

    ComissoesRelController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    OperadorBuscaWidgetController& operador() const { return *operador_; }
    TaxaServicoBuscaWidgetController& taxaServico() const { return *taxa_; }
    FiltroOpcoesChipController& opcaoComissao() const { return *opcaoComissao_; }
    FiltroOrdenacaoController& ordenacao() const { return *ordenacao_; }
    // What "Filtrar" does; a failure goes to the error dialog and the rows stay.
    QCoro::Task<void> aplicarFiltros();

private:
    QList<QWidget*> construirFiltros();
    void mostrar();

    std::shared_ptr<ComissoesRelController> controller_;
    RelatorioFrame* frame_ = nullptr;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<OperadorBuscaWidgetController> operador_;
    std::shared_ptr<TaxaServicoBuscaWidgetController> taxa_;
    std::unique_ptr<FiltroOpcoesChipController> opcaoComissao_;
    std::unique_ptr<FiltroOrdenacaoController> ordenacao_;
    // Calls back into the page, so the destructor drops it before the other members.
    std::unique_ptr<Reaction<int>> reacao_;
    // The list last given to the frame, kept to tell new rows from a mere change of flags.
    std::shared_ptr<const std::vector<ComissaoRelDto>> mostradas_;
};
