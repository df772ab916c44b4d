#pragma once

#include <optional>

#include <QString>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/dtos/mesa_config_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

// The centralised base's reads of shared sales that follow a stale-version answer; the sale
// synchronisation stands behind it.
class IVendaSincConsulta {
public:
    virtual ~IVendaSincConsulta() = default;
    // GET "vendas/<id>"; an answer without content fails (NoContentException).
    virtual VendaDto getById(const QString& idVenda) = 0;
    // The open sale of a tab or of a table; none when the server answers without content.
    virtual std::optional<VendaDto> getByIdComanda(const QString& idComanda) = 0;
    virtual std::optional<VendaDto> getByIdMesa(const QString& idMesa) = 0;
    // Prepares a downloaded sale for storing; refuses one that still waits to be uploaded.
    virtual void antesDeSalvar(VendaDto& venda) = 0;
};

// The table configurations' read of the centralised base.
class IMesaConfigSincConsulta {
public:
    virtual ~IMesaConfigSincConsulta() = default;
    // GET "mesaConfig/<id>"; an answer without content fails (NoContentException).
    virtual MesaConfigDto getById(const QString& idMesa) = 0;
};
