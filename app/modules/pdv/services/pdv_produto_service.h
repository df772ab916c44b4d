#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "modules/produto/dtos/produto_dto.h"

class ProdutoRepositoryLocal;

// What the sale screen reads of the catalogue: the whole of it once per load, and whether a
// subgroup has an add-on group the customer must choose from. The screen keeps the records it
// reads as they are: each comes in a block of its own, shared from then on.
class IPdvProdutoService {
public:
    using Produtos = std::vector<std::shared_ptr<const ProdutoDto>>;
    virtual ~IPdvProdutoService() = default;
    // Every live product with its unit, group, subgroup and barcodes.
    virtual Produtos getAll() = 0;
    // The same, only products with stock above 0, and every product that is not a plain one.
    virtual Produtos getApenasProdutosComEstoque() = 0;
    // A live add-on group of the subgroup with a minimum above 0 and at least one live item.
    virtual bool temComplementoObrigatorio(const std::optional<QString>& idSubgrupo) = 0;
};

class PdvProdutoService : public IPdvProdutoService {
public:
    explicit PdvProdutoService(std::shared_ptr<ProdutoRepositoryLocal> repository);
    Produtos getAll() override;
    Produtos getApenasProdutosComEstoque() override;
    bool temComplementoObrigatorio(const std::optional<QString>& idSubgrupo) override;

    // Once per run, for a worker at start-up: makes the memory a first read of the live catalogue
    // will fill (records, barcodes, texts, the screen's search keys and indexes) ahead of it, so
    // that the sale screen's first opening pays no fresh pages (memoria_processo::povoarReserva).
    // Only memory is prepared, no record: the screen reads the catalogue when it opens, as before.
    // Returns the bytes made (0 on a later call, or without the allocator's reserve).
    static std::size_t prepararMemoria();
    // What a first catalogue read takes per live product (about 1.8 KB measured at 200,000).
    static constexpr std::size_t kBytesPorProduto = 2048;

private:
    std::shared_ptr<ProdutoRepositoryLocal> repository_;
};
