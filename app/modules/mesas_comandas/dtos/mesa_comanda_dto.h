#pragma once

#include <optional>

#include <QString>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/dtos/mesa_config_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_atendimento_simple_dto.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/dtos/venda_ordem_pagamento_dto.h"

// One card of the tables-and-tabs grid. A free table has only `mesa`; an occupied table has
// `venda` and `mesa`; a tab or a walk-in has `venda` only.
struct MesaComandaDto {
    std::optional<VendaAtendimentoSimpleDto> venda = std::nullopt;
    std::optional<MesaConfigDto> mesa = std::nullopt;
    std::optional<VendaOrdemPagamentoDto> ordemPagamento = std::nullopt;

    QString identificador() const
    {
        if (venda) return venda->atendimento.identificador;
        if (mesa) return QString::number(mesa->numero);
        return {};
    }
    bool operator==(const MesaComandaDto&) const = default;
};
