#pragma once

#include "shared/module/module.h"

// The PAF-NFC-e fiscal menu at "/paf" (companies in SC).
class PAFModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
