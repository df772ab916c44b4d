#pragma once

#include <memory>

#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"

class IComprovanteService;
class IConfigComprovantesService;

// The cash pages' printing over the receipt service: the logo by the receipt settings (their
// first row or the defaults), the closing's own print only with the printer enabled and the
// closing receipt switched on.
namespace FechamentoCaixaImpressao {
void ligar(FechamentoCaixaController::Dependencias& d, std::shared_ptr<IComprovanteService> comprovantes,
           std::shared_ptr<IConfigComprovantesService> config);
void ligar(ConferenciaFechamentoCaixaController::Dependencias& d, std::shared_ptr<IComprovanteService> comprovantes,
           std::shared_ptr<IConfigComprovantesService> config);
}  // namespace FechamentoCaixaImpressao
