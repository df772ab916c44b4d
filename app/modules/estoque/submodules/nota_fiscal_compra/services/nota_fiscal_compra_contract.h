#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "modules/produto/dtos/prod_ajuste_estoque_dto.h"

// The cloud's form of a purchase invoice; the XML travels as base64 of its stored archive.
struct NotaFiscalCompraContract {
    std::optional<NotaFiscalCompraDto> record;
    QString idDispositivo;

    nlohmann::ordered_json toJson() const;
    // A member of the wrong type, or a key that is not 44 digits, is refused with
    // "Nota fiscal de compra inválida no retorno da nuvem."; null or no object gives no record.
    static NotaFiscalCompraContract fromJson(const nlohmann::ordered_json& json);
};

// The cloud's form of a stock adjustment.
struct ProdAjusteEstoqueContract {
    std::optional<ProdAjusteEstoqueDto> record;
    QString idDispositivo;

    nlohmann::ordered_json toJson() const;
    // Wrong types are refused with "Ajuste de estoque inválido no retorno da nuvem.".
    static ProdAjusteEstoqueContract fromJson(const nlohmann::ordered_json& json);
};
