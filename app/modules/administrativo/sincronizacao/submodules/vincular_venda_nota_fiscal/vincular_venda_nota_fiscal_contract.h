#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

// The link between a sale and the fiscal note issued for it: only sent, never read back, and
// without the base keys.
class VincularVendaNotaFiscalContract final {
public:
    VincularVendaNotaFiscalContract(std::optional<VendaDto> record, std::optional<QString> idDispositivo)
        : record(std::move(record)), idDispositivo(std::move(idDispositivo)) {}

    nlohmann::ordered_json toJson() const;

    std::optional<VendaDto> record;
    std::optional<QString> idDispositivo;
};
