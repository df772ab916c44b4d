#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/estoque/submodules/estoque_finalizacao/dtos/estoque_finalizacao_entrada_dto.h"

// The body of a finalisation sent to the centralised base; the adjustments are the new entry's.
struct EstoqueFinalizacaoEntradaContract {
    EstoqueFinalizacaoEntradaDto record;
    QString idDispositivo;

    nlohmann::ordered_json toJson() const;
};
