#pragma once

#include <QtGlobal>

#include "shared/dtos/base_dto_fields.h"

// The payment-order service settings row (config_ordem_pagamento).
struct OrdemPagamentoConfigDto {
    BaseDtoFields base;
    // The company's id at the payment-order service.
    qint64 idEmpresa = 0;
    bool operator==(const OrdemPagamentoConfigDto&) const = default;
};
