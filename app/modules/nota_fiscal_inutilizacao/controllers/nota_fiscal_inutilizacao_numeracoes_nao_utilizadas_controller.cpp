/*
 * Drives the search for free numbers in two steps. carregarSeries() reads the issued series and
 * keeps those of the chosen model, then filtrar() asks the service for the gaps of the selected
 * one. The steps share seriesUtilizadas and its index, so the series must be loaded before
 * filtering. Both reads run in the background, and each step has its own busy flag, cleared on
 * success and on failure.
 */
#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_numeracoes_nao_utilizadas_controller.h"

#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "shared/classes/background.h"

NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController::NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController(
    std::shared_ptr<INotaFiscalInutilizacaoService> service)
    : service_(std::move(service))
{
}

// The index is set apart from the list, so it is checked against the current size: index 0 on an
// empty list gives none. Negative values are ruled out before the cast, which would turn them into
// huge positions.
std::optional<NotaFiscalSerieDto> NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController::serieEscolhida() const
{
    const std::vector<NotaFiscalSerieDto>& s = seriesUtilizadas.items();
    const int i = indexSerieUtilizada.peek();
    if (i < 0 || static_cast<size_t>(i) >= s.size()) return std::nullopt;
    return s[static_cast<size_t>(i)];
}

QCoro::Task<void> NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController::carregarSeries()
{
    loading = true;
    try {
        const std::optional<EnumModelo> m = modelo.peek();
        if (!m) throw AppException(QStringLiteral("Modelo não selecionado."));
        // Emptied before the read, so a failed read leaves no series of a previously chosen model
        // on offer.
        seriesUtilizadas.modify([](std::vector<NotaFiscalSerieDto>& v) { v.clear(); });
        auto service = service_;
        QCoro::Task<std::vector<NotaFiscalSerieDto>> leitura = Background::run([service] { return service->getSeriesComNotasEmitidas(); });
        const std::vector<NotaFiscalSerieDto> todas = co_await std::move(leitura);
        std::vector<NotaFiscalSerieDto> doModelo;
        for (const NotaFiscalSerieDto& s : todas)
            if (s.modelo == *m) doModelo.push_back(s);
        seriesUtilizadas.modify([&](std::vector<NotaFiscalSerieDto>& v) { v = std::move(doModelo); });
        // The old index pointed into the previous list; the first series becomes the selected one.
        indexSerieUtilizada = 0;
    } catch (...) {
        loading = false;
        throw;
    }
    loading = false;
}

QCoro::Task<void> NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController::filtrar()
{
    filtrando = true;
    try {
        int notas = 0;
        for (const NotaFiscalSerieDto& s : seriesUtilizadas.items()) notas += s.quantidadeNotas;
        const std::optional<NotaFiscalSerieDto> serie = serieEscolhida();
        if (notas < 1 || !serie) throw NenhumaNotaEmitidaException();
        // For a series whose notes run from 50 to 80, the search covers 50 to 80 with the option
        // on and 1 to 80 with it off.
        const int inicial = considerarPrimeiraNotaEmitida.peek() ? serie->primeiroNumero : 1;
        auto service = service_;
        const NotaFiscalSerieDto s = *serie;
        QCoro::Task<std::vector<int>> busca = Background::run(
            [service, s, inicial] { return service->numeracoesNaoUtilizadas(s.modelo, s.serie, inicial, s.ultimoNumero); });
        std::vector<int> livres = co_await std::move(busca);
        // Replaced only after a successful search; when it fails, the numbers found before stay in
        // the list.
        numeracoes.modify([&](std::vector<int>& v) { v = std::move(livres); });
    } catch (...) {
        filtrando = false;
        throw;
    }
    filtrando = false;
}
