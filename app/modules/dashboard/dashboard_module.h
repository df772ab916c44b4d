#pragma once

#include "shared/module/module.h"

struct DashboardPageAmbiente;

// The home screen at "/dashboard/".
class DashboardModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
    // Whether the application's route tables hold the path ("/pdv/", "/relatorios/vendas"):
    // tiles and card taps exist only for pages that exist.
    static bool rotaExiste(const QString& path);
    // The update control's two calls over the process's update plugin, off the UI thread.
    static void ligarAtualizacao(DashboardPageAmbiente& ambiente);
};
