#pragma once

#include <optional>

#include <QString>

#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"

// The light view of an open sale that a table or tab card holds, as the grid query reads it.
struct VendaAtendimentoSimpleDto {
    VendaAtendimentoDto atendimento;
    QString idVenda;
    std::optional<QString> observacao = std::nullopt;
    bool temPagamento = false;
    int versao = 0;
    bool operator==(const VendaAtendimentoSimpleDto&) const = default;
};
