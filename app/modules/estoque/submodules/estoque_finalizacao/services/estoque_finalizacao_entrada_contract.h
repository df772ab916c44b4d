#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "modules/estoque/submodules/estoque_finalizacao/dtos/estoque_finalizacao_entrada_dto.h"

// The cloud's form of a supplier; read back, the address city carries only its id.
struct FornecedorContract {
    std::optional<FornecedorDto> record;
    QString idDispositivo;

    nlohmann::ordered_json toJson() const;
    // Null or no object gives no record; a missing name or CPF/CNPJ, or a member of the wrong
    // type, is refused with "Fornecedor inválido no retorno da nuvem.".
    static FornecedorContract fromJson(const nlohmann::ordered_json& json);
};

// The body of a finalisation sent to the centralised base; the adjustments are the new entry's.
struct EstoqueFinalizacaoEntradaContract {
    EstoqueFinalizacaoEntradaDto record;
    QString idDispositivo;

    nlohmann::ordered_json toJson() const;
};
