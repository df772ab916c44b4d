#include "modules/mesas_comandas/mesas_comandas_bindings.h"

#include "modules/administrativo/config_mesas_comandas/config_mesas_comandas_atual.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "shared/module/injector.h"

namespace {

template <typename I>
std::shared_ptr<I> seLigado(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

}  // namespace

void bindMesaComandaService(Injector& i)
{
    if (i.isBound<IMesaComandaService>()) return;
    i.bindLazySingleton<IMesaComandaService>([](Injector& inj) {
        MesaComandaService::Dependencias d;
        d.repository = seLigado<IMesaComandaRepository>(inj);
        if (!d.repository) d.repository = std::make_shared<MesaComandaRepository>();
        std::weak_ptr<IConfigMesasComandasAtual> app = seLigado<IConfigMesasComandasAtual>(inj);
        d.configMesasComandas = [app]() -> std::optional<ConfigMesasComandasDto> {
            auto c = app.lock();
            return c ? c->configMesasComandas.peek() : std::nullopt;
        };
        d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        d.vendaService = seLigado<IVendaService>(inj);
        d.mesaConfigService = seLigado<IMesaConfigService>(inj);
        d.mesaConfigRepository = seLigado<IMesaConfigRepositoryLocal>(inj);
        if (!d.mesaConfigRepository) d.mesaConfigRepository = std::make_shared<MesaConfigRepositoryLocal>();
        d.vendaAtendimentoService = seLigado<IVendaAtendimentoService>(inj);
        d.ordemPagamentoApi = std::make_shared<OrdemPagamentoApiService>(
            std::make_shared<VendaOrdemPagamentoService>(std::make_shared<VendaOrdemPagamentoRepositoryLocal>()));
        // The synchronisation binds these when it exists.
        d.vendaSinc = seLigado<IVendaSincConsulta>(inj);
        d.mesaConfigSinc = seLigado<IMesaConfigSincConsulta>(inj);
        return std::make_shared<MesaComandaService>(std::move(d));
    });
}
