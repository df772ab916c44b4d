/*
 * Decides whether the dashboard shows a notice about pending invoice settings, and lets the user
 * dismiss it. load hands the reading to Background::run on copies of its sources, then updates
 * exibir when the coroutine resumes. hide takes the notice away at once and afterwards stores that
 * choice in the configuration, which a later load respects. Both announce a change of loading or
 * exibir by emitting mudou after setting it.
 */
#include "modules/dashboard/aviso_config_nfce_pendente_controller.h"

#include <exception>

#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

AvisoConfigNFCePendenteController::AvisoConfigNFCePendenteController(std::shared_ptr<IConfiguracoesPendentesNFeService> service,
                                                                     Fontes fontes)
    : service_(std::move(service)), fontes_(std::move(fontes))
{
}

namespace {

// What load decided: none leaves the notice as it was.
std::optional<bool> decidir(const AvisoConfigNFCePendenteController::Fontes& f, const std::shared_ptr<IConfiguracoesPendentesNFeService>& s)
{
    // A source function that was not supplied counts the same as one that returns nothing, and
    // both end in an exception.
    const std::optional<DadosEmpresaDto> empresa = f.dadosEmpresa ? f.dadosEmpresa() : std::nullopt;
    if (!empresa) throw AppException(QStringLiteral("Não foi possível obter os dados da empresa."));
    const std::optional<AppConfigDto> config = f.appConfig ? f.appConfig() : std::nullopt;
    if (!config) throw AppException(QStringLiteral("Não foi possível obter as configurações do sistema."));
    // For a company that is not a legal entity, a dismissed notice or no service, there is no
    // decision and exibir keeps its value.
    if (!empresa->isPessoaJuridica() || config->hideConfigNotaFiscal || !s) return std::nullopt;
    // One entry without registro is enough to show the notice; an empty list hides it.
    for (const auto& e : s->get())
        if (!e.registro) return true;
    return false;
}

}  // namespace

QCoro::Task<void> AvisoConfigNFCePendenteController::load()
{
    loading = true;
    mudou.emitir();
    std::exception_ptr falha;
    try {
        // The background work gets its own copies, so it does not reach into the controller's
        // members.
        Fontes f = fontes_;
        auto service = service_;
        auto leitura = Background::run([f, service] { return decidir(f, service); });
        const std::optional<bool> decisao = co_await std::move(leitura);
        if (decisao) exibir = *decisao;
    } catch (...) {
        // The exception is held back so that loading is cleared and announced before the caller
        // sees the failure.
        falha = std::current_exception();
    }
    loading = false;
    mudou.emitir();
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> AvisoConfigNFCePendenteController::hide()
{
    exibir = false;
    mudou.emitir();
    Fontes f = fontes_;
    auto leitura = Background::run([f] { return f.appConfig ? f.appConfig() : std::nullopt; });
    std::optional<AppConfigDto> config = co_await std::move(leitura);
    // Without a configuration or a way to store it, the notice is hidden in this object only and
    // may return with the next load.
    if (!config || !f.updateConfig) co_return;
    config->hideConfigNotaFiscal = true;
    AppConfigDto novo = *config;
    auto gravacao = Background::run([f, novo] { f.updateConfig(novo); });
    co_await std::move(gravacao);
}

QString AvisoConfigNFCePendenteController::toString() const
{
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("loading: ") + b(loading) + QStringLiteral(",\nexibir: ") + b(exibir) + QStringLiteral("\n    ");
}
