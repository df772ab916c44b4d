/*
 * Sends a sale to a linked terminal as a payment order and cancels such an order by its number.
 * The factory does both conversions, sale to order and answer to order, so only the answer's id is
 * read here.
 */
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"

#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "modules/ordem_pagamento/services/ordem_pagamento_factory.h"
#include "shared/api/ordem_pagamento_api.h"
#include "shared/exceptions/app_exception.h"

OrdemPagamentoApiService::OrdemPagamentoApiService(std::shared_ptr<VendaOrdemPagamentoService> servico) : servico_(std::move(servico)) {}

int OrdemPagamentoApiService::enviarOrdemPagamento(const VendaDto& venda, const OrdemPagamentoConfigPosDto& pos)
{
    const OrdemPagamentoDto ordem = OrdemPagamentoFactory::fromVendaDto(pos.idPos, pos.serial, venda);
    const OrdemPagamentoDto gravada =
        OrdemPagamentoFactory::fromJson(OrdemPagamentoApi().post(QStringLiteral("ordemPagamento"), OrdemPagamentoFactory::toJson(ordem)));
    // The id is the only handle the cancellation has, so an answer without one counts as a
    // failure.
    if (!gravada.id) throw AppException(QStringLiteral("Resposta inválida do serviço de ordens de pagamento: campo \"id\"."));
    return *gravada.id;
}

void OrdemPagamentoApiService::cancelarOrdemPagamento(int idOrdemPagamento)
{
    // With no service injected, a temporary one lives just for this call.
    if (servico_) servico_->removerOrdemPagamentoApi(idOrdemPagamento);
    else VendaOrdemPagamentoService(nullptr).removerOrdemPagamentoApi(idOrdemPagamento);
}
