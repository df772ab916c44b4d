#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/dtos/produto_fornecedor_dto.h"

// The cloud's form of a supplier product link.
struct ProdutoFornecedorContract {
    std::optional<ProdutoFornecedorDto> record;
    QString idDispositivo;

    nlohmann::ordered_json toJson() const;
    // Wrong types are refused with "Produto do fornecedor inválido no retorno da nuvem.".
    static ProdutoFornecedorContract fromJson(const nlohmann::ordered_json& json);
};

// Supplier product links at the centralised base (endpoint "produtofornecedor").
class IProdutoFornecedorSincService {
public:
    virtual ~IProdutoFornecedorSincService() = default;
    virtual ProdutoFornecedorContract createContract(const ProdutoFornecedorDto& link) const = 0;
    // The answer's link, none when it holds none.
    virtual std::optional<ProdutoFornecedorDto> put(const ProdutoFornecedorDto& link) = 0;
};

class ProdutoFornecedorSincService final : public IProdutoFornecedorSincService {
public:
    static constexpr const char* kEndpoint = "produtofornecedor";
    ProdutoFornecedorContract createContract(const ProdutoFornecedorDto& link) const override;
    std::optional<ProdutoFornecedorDto> put(const ProdutoFornecedorDto& link) override;
};
