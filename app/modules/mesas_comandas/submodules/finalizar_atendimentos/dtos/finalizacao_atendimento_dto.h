#pragma once

#include <optional>

#include <QString>

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/dtos/comanda_config_dto.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"

// The open sale of a row of the closing list, as far as the closing needs it.
struct FinalizacaoVendaAtendimentoDto {
    VendaAtendimentoDto atendimento;
    QString idVenda;
    std::optional<QString> observacao = std::nullopt;
    bool possuiItens = false;
    double valorTotalLiquido = 0;
    bool operator==(const FinalizacaoVendaAtendimentoDto&) const = default;
};

// One row of the closing list: a tab (with or without an open sale) or a walk-in.
struct FinalizacaoAtendimentoDto {
    std::optional<FinalizacaoVendaAtendimentoDto> venda = std::nullopt;
    std::optional<ComandaConfigDto> comanda = std::nullopt;
    bool operator==(const FinalizacaoAtendimentoDto&) const = default;
};
