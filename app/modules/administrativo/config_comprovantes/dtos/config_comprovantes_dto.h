#pragma once

#include <optional>

#include "shared/dtos/base_dto_fields.h"

// Which receipts this terminal prints by itself, the logo switch and the next attendance number.
// The defaults are those of a new database.
struct ConfigComprovantesDto {
    BaseDtoFields base;
    bool habilitadoCancelamento = true;
    bool habilitadoCarnePagamento = true;
    bool habilitadoFechamentoCaixa = true;
    bool habilitadoNFCe = true;
    bool habilitadoNumeroAtendimento = false;
    std::optional<int> proximoNumeroAtendimento;
    bool habilitadoPix = true;
    bool habilitadoRecebimento = true;
    bool habilitadoSangria = true;
    bool habilitadoSuprimento = true;
    bool habilitadoTicket = false;
    bool habilitadoTransacaoPOS = true;
    bool habilitadoVenda = true;
    bool habilitadoPedidoAtendimento = true;
    bool habilitadoLogoEmpresa = false;

    ConfigComprovantesDto clone() const
    {
        ConfigComprovantesDto copia = *this;
        copia.base = base.clone();
        return copia;
    }
    bool operator==(const ConfigComprovantesDto&) const = default;
};
