#pragma once

#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"

// The paired terminals' way to the centralised base (endpoint "OrdemPagamentoConfigPos").
class IOrdemPagamentoConfigPosSincService {
public:
    virtual ~IOrdemPagamentoConfigPosSincService() = default;
    virtual OrdemPagamentoConfigPosDto post(const OrdemPagamentoConfigPosDto& record) = 0;
    virtual OrdemPagamentoConfigPosDto put(const OrdemPagamentoConfigPosDto& record) = 0;
};
