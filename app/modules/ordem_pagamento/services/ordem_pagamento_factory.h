#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include "modules/ordem_pagamento/dtos/ordem_pagamento_dto.h"

struct VendaDto;
struct VendaItemDto;
struct VendaItemComposicaoDto;

namespace OrdemPagamentoItemFactory {
OrdemPagamentoItemDto fromVendaItemDto(const VendaItemDto& item);
OrdemPagamentoItemDto fromVendaItemComposicaoDto(const VendaItemComposicaoDto& composicao);
}  // namespace OrdemPagamentoItemFactory

namespace OrdemPagamentoFactory {
// The order of what is left to pay on the sale, for that terminal. Amounts are the sale's own,
// unchanged. Refuses a sale with nothing left to pay.
OrdemPagamentoDto fromVendaDto(qint64 idPos, const QString& serial, const VendaDto& venda);

// The order's JSON, keys in the service's order; an order built here has no payments.
nlohmann::ordered_json toJson(const OrdemPagamentoDto& ordem);
// An order as the service answers it; a required key missing or of another type fails.
OrdemPagamentoDto fromJson(const nlohmann::ordered_json& json);
}  // namespace OrdemPagamentoFactory
