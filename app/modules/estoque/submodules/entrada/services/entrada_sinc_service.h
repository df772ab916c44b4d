#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"

// The cloud's form of a stock entry with its items.
struct EntradaContract {
    std::optional<EntradaDto> record;
    QString idDispositivo;

    nlohmann::ordered_json toJson() const;
    // The items come with placeholder products holding only their id, the invoice whole when the
    // answer carries it; a member of the wrong type is refused with
    // "Entrada inválida no retorno da nuvem.".
    static EntradaContract fromJson(const nlohmann::ordered_json& json);
};

class IEntradaSincService {
public:
    virtual ~IEntradaSincService() = default;
    virtual EntradaContract createContract(const EntradaDto& entrada) const = 0;
};

class EntradaSincService final : public IEntradaSincService {
public:
    // Stamped with this device's id.
    EntradaContract createContract(const EntradaDto& entrada) const override;
};
