#pragma once

#include "shared/module/module.h"

// The delivery desk: "/" the order list, "/visualizar" one order (its data: the order's store).
class DeliveryModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
