#pragma once

#include <optional>

#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/dtos/produto_fornecedor_dto.h"
#include "modules/produto/dtos/prod_cod_barras_dto.h"
#include "modules/produto/dtos/produto_dto.h"

// Supplier product links at the centralised base (endpoint "produtofornecedor").
class IProdutoFornecedorSincService {
public:
    virtual ~IProdutoFornecedorSincService() = default;
    // Stamped with this device's id.
    virtual ProdutoFornecedorContract createContract(const ProdutoFornecedorDto& link) const = 0;
    // The answer's link in the contract, no record when it holds none.
    virtual ProdutoFornecedorContract put(const ProdutoFornecedorDto& link) = 0;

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

    struct Cadastro {
        ProdutoDto produto;
        ProdutoFornecedorDto produtoFornecedor;
    };
    // POST ".../cadastrar": a new product with its link, registered by the base; its copies.
    virtual Cadastro cadastrarProdutoFornecedor(const ProdutoDto& produto, const ProdutoFornecedorDto& link) = 0;
};
