/*
 * Gives callers a narrow lookup interface over supplier product links and implements it on top of
 * the generic record service, both backed by one shared repository.
 */
#pragma once

#include <memory>

#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_repository_local.h"
#include "shared/repositories/base_service.h"

class IProdutoFornecedorService {
public:
    virtual ~IProdutoFornecedorService() = default;
    virtual std::optional<ProdutoFornecedorDto> getProdutoFornecedor(const QString& cpfCnpjFornecedor, const QString& idProduto,
                                                                     const QString& unidadeNota) const = 0;
};

// Supplier product links; the matching panel reuses an earlier link's factor through it.
class ProdutoFornecedorService final : public BaseService<ProdutoFornecedorDto>, public IProdutoFornecedorService {
public:
    // The base is initialised first and gets a copy of the pointer, and only then does links_ move
    // from the parameter. Moving it in the base call would leave links_ null.
    explicit ProdutoFornecedorService(std::shared_ptr<IProdutoFornecedorRepositoryLocal> repository)
        : BaseService<ProdutoFornecedorDto>(repository), links_(std::move(repository))
    {
    }
    std::optional<ProdutoFornecedorDto> getProdutoFornecedor(const QString& cpfCnpjFornecedor, const QString& idProduto,
                                                             const QString& unidadeNota) const override
    {
        return links_->getProdutoFornecedor(cpfCnpjFornecedor, idProduto, unidadeNota);
    }

private:
    // Typed as the link repository because the lookup is declared there.
    std::shared_ptr<IProdutoFornecedorRepositoryLocal> links_;
};
