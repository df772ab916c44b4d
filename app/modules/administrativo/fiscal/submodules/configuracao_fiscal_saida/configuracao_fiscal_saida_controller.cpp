/*
 * Loads the tax row into a store, lets the page change the two situations in the controller, and
 * writes them back into the store on save. Repository work runs through Background::run, and the
 * observables are touched outside those lambdas.
 */
#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_controller.h"

#include <exception>

#include "shared/classes/background.h"

ConfiguracaoFiscalSaidaController::ConfiguracaoFiscalSaidaController(std::shared_ptr<IConfiguracaoFiscalService> service)
    : service_(std::move(service))
{
}

bool ConfiguracaoFiscalSaidaController::usaPercentuais() const
{
    const SituacaoTributariaIcmsDto* s = sitTribIcms();
    return s && s->codigo == QLatin1String("500");
}

QCoro::Task<void> ConfiguracaoFiscalSaidaController::load()
{
    isLoading = true;
    // The exception is held so that isLoading is cleared before the caller sees the failure.
    std::exception_ptr falha;
    try {
        auto service = service_;
        auto leitura = Background::run([service] { return service->getFirst(); });
        const std::optional<ConfiguracaoFiscalDto> row = co_await std::move(leitura);
        // With no row the store becomes null, and save() then skips its whole block.
        configFiscal = ConfiguracaoFiscalStoreFactory::fromDto(row);
        if (const auto& s = configFiscal.peek()) {
            sitTribIcms = s->sitTribIcms.peek();
            sitTribPisCofins = s->sitTribPisCofins.peek();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> ConfiguracaoFiscalSaidaController::save()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        if (auto s = configFiscal.peek()) {
            s->setSitTribIcms(sitTribIcms.peek());
            s->setSitTribPisCofins(sitTribPisCofins.peek());
            const SituacaoTributariaIcmsDto* icms = s->sitTribIcms.peek();
            // Clearing must follow the copy above, as it tests the newly chosen code: going from
            // 500 to 102 drops both percentages.
            if (!icms || icms->codigo != QLatin1String("500")) {
                s->setPAliqEfetIcms(std::nullopt);
                s->setPRedBcEfetIcms(std::nullopt);
            }
            auto service = service_;
            ConfiguracaoFiscalDto dto = s->toDto();
            // The lambda owns a copy of the record and is mutable because saveOrUpdate() takes a
            // non-const reference.
            auto gravacao = Background::run([service, dto]() mutable { return service->saveOrUpdate(dto); });
            const ConfiguracaoFiscalDto salvo = co_await std::move(gravacao);
            // Takes over the base fields as stored, so another save from this store starts from
            // them.
            s->base.fromBaseDtoFields(salvo.base);
            formChanged = false;
            if (ui) ui->close();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}
