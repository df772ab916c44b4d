/*
 * Answers whether a sale has a pending order from the local table, and fetches or removes an order
 * at the payment-order service over HTTP. The two sides are not combined here: removing an order
 * remotely leaves the local row as it is, so the caller must update that itself.
 */
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"

#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "modules/ordem_pagamento/services/ordem_pagamento_factory.h"
#include "shared/api/ordem_pagamento_api.h"

VendaOrdemPagamentoService::VendaOrdemPagamentoService(std::shared_ptr<VendaOrdemPagamentoRepositoryLocal> repository,
                                                       int timeoutMs)
    : repository_(std::move(repository)), timeoutMs_(timeoutMs)
{
    // The header repeats the client's time-out as a number of its own, since it does not include
    // the client. This stops the build if the two drift apart.
    static_assert(kTimeoutPadraoMs == OrdemPagamentoApi::kTimeoutMs);
}

bool VendaOrdemPagamentoService::ordemPagamentoPendenteByIdVenda(const QString& idVenda) const
{
    return repository_->ordemPagamentoPendenteByIdVenda(idVenda);
}

OrdemPagamentoDto VendaOrdemPagamentoService::buscarOrdensPagamentoApi(int idOrdemPagamento) const
{
    // Read whole and strictly: an answer the records refuse imports nothing.
    return OrdemPagamentoFactory::fromJson(OrdemPagamentoApi(timeoutMs_).get(QStringLiteral("ordemPagamento/%1").arg(idOrdemPagamento)));
}

void VendaOrdemPagamentoService::removerOrdemPagamentoApi(int idOrdemPagamento) const
{
    OrdemPagamentoApi(timeoutMs_).deleteRequest(QStringLiteral("ordemPagamento/%1").arg(idOrdemPagamento));
}
