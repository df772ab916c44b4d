#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

// How one sale travels to and from the centralised base; the synchronisation provides it.
class IVendaContract {
public:
    virtual ~IVendaContract() = default;
    // The sale's camel-case object with the sending device's id stamped in it.
    virtual nlohmann::ordered_json toJson(const VendaDto& venda, const std::optional<QString>& idDispositivo) const = 0;
    // Reading failures go to the caller.
    virtual VendaDto fromJson(const nlohmann::ordered_json& json) const = 0;
};

// An item transfer between two sales, sent to the centralised base ("vendaTransferencia").
struct VendaTransferencia {
    VendaDto vendaOrigem;
    VendaDto vendaDestino;
    std::optional<QString> idDispositivo = std::nullopt;

    nlohmann::ordered_json toJson(const IVendaContract& contract) const;
    // Both sales must come back; the answer carries no device.
    static VendaTransferencia fromJson(const nlohmann::ordered_json& json, const IVendaContract& contract);
};

// Several tables or tabs closed into one sale, sent before the local merge ("finalizarAtendimentos").
struct FinalizarAtendimentos {
    VendaDto venda;
    std::vector<VendaDto> vendasADeletar;
    std::optional<QString> idDispositivo = std::nullopt;

    nlohmann::ordered_json toJson(const IVendaContract& contract) const;
};
