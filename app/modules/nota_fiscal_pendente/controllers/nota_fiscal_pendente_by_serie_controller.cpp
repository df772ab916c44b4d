/*
 * Loads the series that have pending notes for one device and reloads them after a series has been
 * visited. The database read runs in the background on copies of the repository pointer and device
 * id, and its result replaces the list once the await resumes.
 */
#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_by_serie_controller.h"

#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "shared/classes/background.h"
#include "shared/repositories/base_centralizada_context.h"

NotaFiscalPendenteBySerieController::NotaFiscalPendenteBySerieController(std::shared_ptr<INotaFiscalRepositoryLocal> notas,
                                                                         AbrirSerie abrirSerie, std::function<QString()> idDispositivo)
    : nenhumRegistroEncontrado([this] { return notaFiscalSeries.items().empty(); }),
      notas_(std::move(notas)),
      abrirSerie_(std::move(abrirSerie)),
      idDispositivo_(std::move(idDispositivo))
{
    // An empty function would throw std::bad_function_call when called, so the device's own id is
    // the default.
    if (!idDispositivo_) idDispositivo_ = [] { return BaseCentralizadaContext::idDispositivo(); };
}

QCoro::Task<void> NotaFiscalPendenteBySerieController::carregarSeries()
{
    isLoading = true;
    std::shared_ptr<INotaFiscalRepositoryLocal> notas = notas_;
    const QString dispositivo = idDispositivo_();
    try {
        QCoro::Task<std::vector<NotaFiscalSerieDto>> leitura =
            Background::run([notas, dispositivo] { return notas->getSeriesComNotasPendentes(dispositivo); });
        // The list is replaced only after a successful read; a throw skips this line.
        notaFiscalSeries.set(co_await std::move(leitura));
    } catch (...) {
        isLoading = false;
        throw;
    }
    isLoading = false;
}

QCoro::Task<void> NotaFiscalPendenteBySerieController::tratarSerie(int serie)
{
    if (abrirSerie_) co_await abrirSerie_(serie);
    // Detached, so the caller resumes without waiting for the reload. If abrirSerie_ throws, no
    // reload is started.
    detach(carregarSeries());
}
