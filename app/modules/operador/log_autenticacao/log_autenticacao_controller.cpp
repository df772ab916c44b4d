/*
 * Loads the authentication log for a filter, sorts it and publishes it in logs_. The query goes
 * through Background::run, and the result is stored only after the await.
 */
#include "modules/operador/log_autenticacao/log_autenticacao_controller.h"

#include <algorithm>

#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "shared/classes/background.h"

LogAutenticacaoController::LogAutenticacaoController(std::shared_ptr<ILogAutenticacaoService> service) : service_(std::move(service)) {}

QCoro::Task<void> LogAutenticacaoController::load(Filtro filtro)
{
    FiltroRegistrosAutenticacao f;
    f.dataHoraInicial = filtro.dataHoraInicial;
    f.dataHoraFinal = filtro.dataHoraFinal;
    f.idOperadorLogado = filtro.idOperadorLogado;
    f.idOperadorAutorizador = filtro.idOperadorAutorizador;
    f.idDispositivo = filtro.idDispositivo;
    // This flag comes from the controller's own state, not from the filter passed in.
    f.mostrarTentativasNegadas = mostrarTentativasNegadas_;
    // Cleared before the await, so old rows do not remain during the read or after one that
    // throws.
    logs_.clear();
    auto service = service_;
    QCoro::Task<std::vector<RegistroAutenticacaoDto>> lendo = Background::run([service, f] { return service->getRegistros(f); });
    std::vector<RegistroAutenticacaoDto> linhas = co_await std::move(lendo);
    // Newest first; rows without a creation time last.
    std::stable_sort(linhas.begin(), linhas.end(), [](const RegistroAutenticacaoDto& a, const RegistroAutenticacaoDto& b) {
        // A dated row goes before an undated one; two undated rows compare as equal and the stable
        // sort keeps their order.
        if (!a.base.dataHoraCriado || !b.base.dataHoraCriado) return a.base.dataHoraCriado.has_value() && !b.base.dataHoraCriado;
        return *a.base.dataHoraCriado > *b.base.dataHoraCriado;
    });
    logs_ = std::move(linhas);
}
