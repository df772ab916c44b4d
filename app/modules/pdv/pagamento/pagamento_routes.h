#pragma once

#include <functional>
#include <vector>

#include "shared/module/module.h"

class IPagamentoHost;

// The sale screen module's payment routes: "pdv_pagamento" (arguments "venda", a
// std::shared_ptr<VendaStore>, and "popToPDV"), "pdv_pagamento_delivery" (no arguments) and
// "bandeira_cartao". `host` gives the module's sale controller.
std::vector<ModuleRoute> pagamentoRoutes(std::function<IPagamentoHost&(Injector&)> host);
