#include "modules/configuracoes/configuracoes_module.h"

#include "modules/administrativo/config_dispositivo/config_dispositivo_module.h"
#include "modules/release_notes/release_notes_module.h"

std::vector<ModuleRoute> ConfiguracoesModule::routes() const
{
    return {ModuleRoute::nested(QStringLiteral("release_notes"), [] { return std::make_shared<ReleaseNotesModule>(); }),
            ModuleRoute::nested(QStringLiteral("configuracao_dispositivo"),
                                [] { return std::make_shared<ConfigDispositivoModule>(); })};
}
