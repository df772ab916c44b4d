#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "modules/pagamento_integrado/dtos/pagamento_hub_dtos.h"

class PagamentoHub;

// Pairs one terminal over a hub of its own: the terminal that accepted the code, or the
// failure; the hub is unsubscribed and disposed of every time.
class PagamentoHubConexaoPOSService {
public:
    explicit PagamentoHubConexaoPOSService(std::shared_ptr<PagamentoHub> hub, int tempoLimiteMs = 10000)
        : hub_(std::move(hub)), tempoLimiteMs_(tempoLimiteMs)
    {
    }
    QCoro::Task<POSHubDto> vincularPOS(const QString& codigoVinculacao);

private:
    std::shared_ptr<PagamentoHub> hub_;
    int tempoLimiteMs_;
};
