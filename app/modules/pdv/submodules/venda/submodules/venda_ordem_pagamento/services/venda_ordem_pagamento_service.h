#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/ordem_pagamento/dtos/ordem_pagamento_dto.h"

class VendaOrdemPagamentoRepositoryLocal;

class VendaOrdemPagamentoService {
public:
    // The time-out is the client's own unless a caller (a test) gives a shorter one.
    explicit VendaOrdemPagamentoService(std::shared_ptr<VendaOrdemPagamentoRepositoryLocal> repository,
                                        int timeoutMs = kTimeoutPadraoMs);
    static constexpr int kTimeoutPadraoMs = 15000;
    bool ordemPagamentoPendenteByIdVenda(const QString& idVenda) const;
    // GET "ordemPagamento/<id>": the order with its payments; failures of the client reach the
    // caller unchanged, an answer missing or mistyping a key fails.
    OrdemPagamentoDto buscarOrdensPagamentoApi(int idOrdemPagamento) const;
    // DELETE "ordemPagamento/<id>".
    void removerOrdemPagamentoApi(int idOrdemPagamento) const;

private:
    std::shared_ptr<VendaOrdemPagamentoRepositoryLocal> repository_;
    int timeoutMs_;
};
