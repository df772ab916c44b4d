#pragma once

#include "shared/module/module.h"

// The cost management page at "/": opened with the entry under "entrada", it closes with the
// finalisation. Each opening has its own repositories, service and controller.
class GerenciaCustoModule : public Module {
public:
    std::vector<std::shared_ptr<Module>> imports() const override;
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
