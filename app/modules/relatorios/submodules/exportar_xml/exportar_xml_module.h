#pragma once

#include "shared/module/module.h"

// "exportar_xml" of the reports hub: route "/" opens the export page.
class ExportarXmlModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
