#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "shared/module/module.h"

class QWidget;

// The cash register screens, mounted by the sale screen's module as "fechamento_caixa".
class FechamentoCaixaModule : public Module {
public:
    // The cash-opening dialog of the sale screen, when that screen gives it.
    using AbrirCaixaDialog = std::function<QCoro::Task<void>(QWidget* context)>;
    explicit FechamentoCaixaModule(AbrirCaixaDialog abrirCaixa = {}) : abrirCaixa_(std::move(abrirCaixa)) {}
    std::vector<ModuleRoute> routes() const override;

private:
    AbrirCaixaDialog abrirCaixa_;
};
