#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "shared/module/module.h"

// The delivery fees: list, lookup ("buscar", which returns the chosen fee), and the form
// ("adicionar", "atualizar").
class TaxaDeliveryModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;

    static QString rota() { return QStringLiteral("/configuracoes/taxa_delivery"); }
    // Opens "buscar" over the running root view; the fee chosen, none when closed without one.
    static QCoro::Task<std::optional<TaxaDeliveryDto>> selecionar();
};
