#pragma once

#include <vector>

#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"

// The payment-order POS apps linked on this installation.
namespace OrdemPagamentoConfigPosRepositoryLocal {
// Every app not deleted, in stored order. Blocking: run it off the UI thread.
std::vector<OrdemPagamentoConfigPosDto> getAll();
}  // namespace OrdemPagamentoConfigPosRepositoryLocal
