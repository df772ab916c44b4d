/*
 * Declares a widget that ties a report frame to a controller, a period filter and a service-fee
 * search. The accessors dereference or return what the page's members hold, so their results
 * should not be kept after the page is gone.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class FiltroPeriodoController;
class RelatorioFrame;
class TaxaServicoBuscaWidgetController;
class TaxasPorAtendimentoController;
struct TaxasPorAtendimentoDto;

// "Taxas de serviço": the service fees report screen.
class TaxasPorAtendimentoPage : public QWidget {
    Q_OBJECT
public:
    explicit TaxasPorAtendimentoPage(std::shared_ptr<TaxasPorAtendimentoController> controller, std::function<QDateTime()> agora = {},
                                     QWidget* parent = nullptr);
    // Must be defined where FiltroPeriodoController is a complete type, because the unique_ptr
    // below cannot delete a forward-declared one.
    ~TaxasPorAtendimentoPage() override;

    TaxasPorAtendimentoController& controller() const { return *controller_; }
    RelatorioFrame* frame() const { return frame_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    TaxaServicoBuscaWidgetController& taxaServico() const { return *taxa_; }
    // What "Filtrar" does; a failure goes to the error dialog and the rows stay.
    QCoro::Task<void> aplicarFiltros();

private:
    void mostrar();

    std::shared_ptr<TaxasPorAtendimentoController> controller_;
    RelatorioFrame* frame_ = nullptr;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<TaxaServicoBuscaWidgetController> taxa_;
    // Declared after the controllers, so it is destroyed before them.
    std::unique_ptr<Reaction<int>> reacao_;
    std::shared_ptr<const std::vector<TaxasPorAtendimentoDto>> mostradas_;
};
