#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"

#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "shared/exceptions/app_exception.h"

OrdemPagamentoApiService::OrdemPagamentoApiService(std::shared_ptr<VendaOrdemPagamentoService> servico) : servico_(std::move(servico)) {}

int OrdemPagamentoApiService::enviarOrdemPagamento(const VendaDto&, const OrdemPagamentoConfigPosDto&)
{
    throw AppException(QStringLiteral("O envio de ordens de pagamento ainda não está disponível."));
}

void OrdemPagamentoApiService::cancelarOrdemPagamento(int idOrdemPagamento)
{
    if (servico_) servico_->removerOrdemPagamentoApi(idOrdemPagamento);
    else VendaOrdemPagamentoService(nullptr).removerOrdemPagamentoApi(idOrdemPagamento);
}
