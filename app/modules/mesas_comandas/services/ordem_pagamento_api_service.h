#pragma once

#include <memory>

#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

class VendaOrdemPagamentoService;

// The payment-order service as the bill closing uses it: send a sale to a linked terminal and
// cancel a pending order. Blocking.
class IOrdemPagamentoApiService {
public:
    virtual ~IOrdemPagamentoApiService() = default;
    // The order built from the sale for that terminal; answers the order's number.
    virtual int enviarOrdemPagamento(const VendaDto& venda, const OrdemPagamentoConfigPosDto& pos) = 0;
    // DELETE "ordemPagamento/<numero>".
    virtual void cancelarOrdemPagamento(int idOrdemPagamento) = 0;
};

// Both go to the payment-order service: the order is built from the sale for the chosen terminal.
class OrdemPagamentoApiService : public IOrdemPagamentoApiService {
public:
    explicit OrdemPagamentoApiService(std::shared_ptr<VendaOrdemPagamentoService> servico);
    int enviarOrdemPagamento(const VendaDto& venda, const OrdemPagamentoConfigPosDto& pos) override;
    void cancelarOrdemPagamento(int idOrdemPagamento) override;

private:
    std::shared_ptr<VendaOrdemPagamentoService> servico_;
};
