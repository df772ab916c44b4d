#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/dtos/produto_fornecedor_dto.h"
#include "modules/produto/dtos/prod_cod_barras_dto.h"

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

    struct Vinculo {
        std::optional<ProdCodBarrasDto> codigoBarras;
        ProdutoFornecedorDto produtoFornecedor;
    };
    // POST ".../vincular": the barcode the link adds (none when the product has it) and the link;
    // gives the server's copies.
    virtual Vinculo vincularProdutoFornecedor(const std::optional<ProdCodBarrasDto>& codigoBarras, const QString& idProduto,
                                              const ProdutoFornecedorDto& link) = 0;
    // POST ".../desvincular"; the answer is not read.
    virtual void desvincularProdutoFornecedor(const std::optional<QString>& idCodigoBarras, const QString& idProduto,
                                              const std::optional<QString>& idProdutoFornecedor) = 0;
};

class ProdutoFornecedorSincService final : public IProdutoFornecedorSincService {
public:
    static constexpr const char* kEndpoint = "produtofornecedor";
    ProdutoFornecedorContract createContract(const ProdutoFornecedorDto& link) const override;
    std::optional<ProdutoFornecedorDto> put(const ProdutoFornecedorDto& link) override;
    Vinculo vincularProdutoFornecedor(const std::optional<ProdCodBarrasDto>& codigoBarras, const QString& idProduto,
                                      const ProdutoFornecedorDto& link) override;
    void desvincularProdutoFornecedor(const std::optional<QString>& idCodigoBarras, const QString& idProduto,
                                      const std::optional<QString>& idProdutoFornecedor) override;
};
