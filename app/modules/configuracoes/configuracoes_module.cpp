#include "modules/configuracoes/configuracoes_module.h"

#include "modules/administrativo/config_dispositivo/config_dispositivo_module.h"
#include "modules/administrativo/financeiro_config/financeiro_config_module.h"
#include "modules/administrativo/impressora_config/impressora_config_module.h"
#include "modules/release_notes/release_notes_module.h"

std::vector<ModuleRoute> ConfiguracoesModule::routes() const
{
    return {ModuleRoute::nested(QStringLiteral("release_notes"), [] { return std::make_shared<ReleaseNotesModule>(); }),
            ModuleRoute::nested(QStringLiteral("impressora_config"), [] { return std::make_shared<ImpressoraConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("financeiro_config"), [] { return std::make_shared<FinanceiroConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("configuracao_dispositivo"),
                                [] { return std::make_shared<ConfigDispositivoModule>(); })};
}
