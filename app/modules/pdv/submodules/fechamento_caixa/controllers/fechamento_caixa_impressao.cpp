/*
 * Fills the printing callbacks of the two cash controllers with lambdas over the receipt service
 * and its settings. Call ligar() before building the controller: FechamentoCaixaController moves
 * its Dependencias into a private member. The lambdas share ownership of both services.
 */
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_impressao.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "shared/comprovante/i_comprovante_service.h"

namespace FechamentoCaixaImpressao {

void ligar(FechamentoCaixaController::Dependencias& d, std::shared_ptr<IComprovanteService> comprovantes,
           std::shared_ptr<IConfigComprovantesService> config)
{
    // With either service missing the callbacks are left untouched; if still empty, podeImprimir()
    // answers false.
    if (!comprovantes || !config) return;
    d.imprimirFechamento = [comprovantes, config](FechamentoCaixaDto sessao, QString nome) -> QCoro::Task<void> {
        // Read at each print, not when wiring.
        const bool logo = config->getConfig().habilitadoLogoEmpresa;
        QCoro::Task<void> imprimindo = comprovantes->imprimirFechamentoCaixa(std::move(sessao), nome, logo);
        co_await std::move(imprimindo);
    };
    // Evaluated whenever passosFechamento() builds its steps; both conditions must hold.
    d.imprimirAoFechar = [comprovantes, config] {
        return comprovantes->temImpressoraHabilitada() && config->getConfig().habilitadoFechamentoCaixa;
    };
}

void ligar(ConferenciaFechamentoCaixaController::Dependencias& d, std::shared_ptr<IComprovanteService> comprovantes,
           std::shared_ptr<IConfigComprovantesService> config)
{
    if (!comprovantes || !config) return;
    d.imprimir = [comprovantes, config](FechamentoCaixaDto sessao, EnumFormaPagamento forma, QString nome) -> QCoro::Task<void> {
        const bool logo = config->getConfig().habilitadoLogoEmpresa;
        QCoro::Task<void> imprimindo = comprovantes->imprimirConferenciaDeCaixa(std::move(sessao), forma, nome, logo);
        co_await std::move(imprimindo);
    };
}

}  // namespace FechamentoCaixaImpressao
