/*
 * Builds the function that queues a changed entity for iFood. Each call reads the settings again,
 * does nothing unless the first row is enabled with a non-blank access token, and adds the pair
 * only if it is not queued yet. The caller's transaction goes into all three calls.
 */
#include "modules/integracoes/delivery/submodules/ifood/services/sincronizacao_ifood.h"

#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "shared/module/injector.h"

namespace SincronizacaoIFood {

Gerar ligar(Injector& injector)
{
    // Returns an empty std::function, which throws std::bad_function_call when invoked, so callers
    // must test it first.
    if (!injector.isBound<IConfiguracaoIFoodService>() || !injector.isBound<ISincronizacaoIFoodRepositoryLocal>()) return {};
    auto configIFood = injector.get<IConfiguracaoIFoodService>();
    auto sincIFood = injector.get<ISincronizacaoIFoodRepositoryLocal>();
    return [configIFood, sincIFood](const QString& nomeEntidade, const QString& idEntidade, Transaction* txn) {
        const std::vector<ConfiguracaoIFoodDto> configs = configIFood->getAll(txn);
        if (configs.empty()) return;
        const ConfiguracaoIFoodDto& c = configs.front();
        if (!c.iFoodHabilitado || !c.accessToken || c.accessToken->trimmed().isEmpty()) return;
        SincronizacaoIFoodDto registro;
        registro.nomeEntidade = nomeEntidade;
        registro.idEntidade = idEntidade;
        if (sincIFood->podeSalvarSincronizacao(registro, txn)) sincIFood->save(registro, txn);
    };
}

}  // namespace SincronizacaoIFood
