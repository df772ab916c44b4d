#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <qcoro/qcorotask.h>

#include <QMetaType>

#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/module/module.h"

class VendaService;

// The sale screen at "/pdv/": its bindings and routes. The controller is one instance while the
// sale screen is open, shared by every page and dialog of the module.
class PdvModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;

    // The sale service over this installation's sources: the note settings and certificate of
    // the global state. Other modules that build a sale's note take theirs from here.
    static std::shared_ptr<VendaService> criarVendaService(Injector& injector);
    // A deleted sale's card payment reversed on the terminal that charged it; the cancellation
    // time comes back. Other modules that delete sales reverse through here.
    static std::function<QCoro::Task<QDateTime>(VendaFormaPagamentoDto)> cancelamentoTransacaoPos(Injector& injector);
};
