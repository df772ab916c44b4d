#pragma once

#include "shared/module/module.h"

// The service fees: list, lookup ("buscar"), and the form ("adicionar", "atualizar").
class ConfigTaxaServicoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;

    static QString rota() { return QStringLiteral("/configuracoes/mesas_comandas_config/taxa_servico"); }
};
