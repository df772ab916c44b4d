#pragma once

#include "shared/module/module.h"

// The welcome screen of an installation without a company.
class ApresentacaoAplicativoModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};
