#pragma once

#include <memory>

#include "modules/pagamento_integrado/services/pagamento_hub.h"

class Injector;

// What a hub needs from the running program, read from the injector once: the client identity,
// the company's document and the centralised-base state (tests bind their own).
struct PagamentoHubFabrica {
    PagamentoHub::Dependencias dependencias;
    static PagamentoHubFabrica ligar(Injector& injector, std::shared_ptr<PagamentoIntegradoConfigService> config);
};
