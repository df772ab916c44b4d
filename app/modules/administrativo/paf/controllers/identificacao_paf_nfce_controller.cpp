/*
 * Reads two identification records from the register service into observables, with the loading
 * flag raised around the calls.
 */
#include "modules/administrativo/paf/controllers/identificacao_paf_nfce_controller.h"

#include "modules/administrativo/paf/controllers/uso_menu_fiscal.h"
#include "modules/administrativo/paf/services/registro_paf_nfce_service.h"

IdentificacaoPAFNFCeController::IdentificacaoPAFNFCeController(std::shared_ptr<IRegistroPAFNFCeService> service,
                                                               std::shared_ptr<IUsoMenuFiscal> uso)
    : service_(std::move(service)), uso_(std::move(uso))
{
}

QCoro::Task<void> IdentificacaoPAFNFCeController::load()
{
    setLoading(true);
    try {
        if (uso_) uso_->menuFiscalPAFNFCe(QStringLiteral("Identificação do PAF-NFC-e"));
        desenvolvedora = service_->getRegistroZ2IdentificacaoEmpresaDesenvolvedora();
        aplicativo = service_->getRegistroZ3IdentificacaoDoAplicativo();
    } catch (...) {
        setLoading(false);
        throw;
    }
    setLoading(false);
    // Nothing is awaited here, but co_return makes this a coroutine, so an exception rethrown
    // above is stored in the task and reaches whoever awaits it.
    co_return;
}
