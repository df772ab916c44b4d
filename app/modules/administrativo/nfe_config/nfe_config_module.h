#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/module/module.h"

class QWidget;

// "/nfe_config/": the "Nota fiscal" settings page, and its first-steps form at
// "nfe_config_primeiros_passos". Both pages share one controller while the module is open.
class NfeConfigModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;

    static QString rota();
    static QString rotaPrimeirosPassos();
    // Opens the settings over the page of `context`, waits until they close and answers whether
    // issuing is on afterwards (the note step's "CONFIG." way).
    static QCoro::Task<bool> abrirEVerificarEmissao(QWidget* context);
};
