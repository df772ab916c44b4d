#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "shared/stores/observable.h"

class INotaFiscalRepositoryLocal;

// The page "Séries": this device's pending offline notes grouped by model and series.
class NotaFiscalPendenteBySerieController {
public:
    // Opens the pending-notes screen on that series and completes when it is closed.
    using AbrirSerie = std::function<QCoro::Task<void>(int serie)>;

    NotaFiscalPendenteBySerieController(std::shared_ptr<INotaFiscalRepositoryLocal> notas, AbrirSerie abrirSerie,
                                        std::function<QString()> idDispositivo = {});

    Observable<bool> isLoading{false};
    Observable<QString> loadingMessage;
    ObservableList<NotaFiscalSerieDto> notaFiscalSeries;
    Computed<bool> nenhumRegistroEncontrado;

    // A failure lowers the overlay and keeps the previous list.
    QCoro::Task<void> carregarSeries();
    QCoro::Task<void> tratarSerie(int serie);

private:
    std::shared_ptr<INotaFiscalRepositoryLocal> notas_;
    AbrirSerie abrirSerie_;
    std::function<QString()> idDispositivo_;
};
