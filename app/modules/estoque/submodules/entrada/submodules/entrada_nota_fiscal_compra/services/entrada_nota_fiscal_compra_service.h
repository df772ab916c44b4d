#pragma once

#include <memory>
#include <optional>

#include <QMetaType>
#include <QString>

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"

class IEntradaRepositoryLocal;
class ProdutoRepositoryLocal;
class IProdutoFornecedorRepositoryLocal;
class IProdutoFornecedorSincService;

// What a per-item action leaves on the item: the product and the supplier link as written.
struct ProdutoVinculadoNota {
    ProdutoDto produto;
    ProdutoFornecedorDto produtoFornecedor;
};

// Unit cost of an invoice line: the line cost over the quantity, cut to the cent on the decimal
// it stands for (1.15 for one unit is 1.15); 0 when there is no usable quantity.
double custoUnitarioNota(double custoLinha, double quantidade);
// Cut toward zero at `casas` decimals, reading the value by the decimal it stands for.
double cortarCasasDecimais(double valor, int casas);

// Turns a purchase invoice into a stock entry and keeps its items linked to catalogue products.
// The entry itself is never stored here; the per-item actions store barcodes, links and products
// at once, on the centralised base first when it is active.
class IEntradaNotaFiscalCompraService {
public:
    virtual ~IEntradaNotaFiscalCompraService() = default;
    virtual std::optional<EntradaDto> getEntradaByIdNotaFiscal(const QString& idNotaFiscalCompra) const = 0;
    // One item per NF-e item, a new entry when none is given; "Nenhum produto encontrado nesta
    // Nota Fiscal." for an invoice without items.
    virtual EntradaDto montarEntrada(std::optional<EntradaDto> entrada, const NotaFiscalCompraDto& notaFiscal) const = 0;
    virtual ProdutoDto criarProdutoDaNota(const EntradaItemDto& item) const = 0;
    // "Quantidade do item na nota fiscal inválida." when the invoice quantity gives no factor.
    virtual ProdutoFornecedorDto montarProdutoFornecedor(const EntradaItemDto& item, const ProdutoDto& produto) const = 0;
    virtual double aplicarFatorConversao(const EntradaItemDto& item, const ProdutoFornecedorDto& produtoFornecedor) const = 0;
    virtual ProdutoVinculadoNota vincularProduto(const EntradaItemDto& item, ProdutoDto produto,
                                                 std::optional<ProdutoFornecedorDto> produtoFornecedor) = 0;
    virtual void desvincularProduto(const EntradaItemDto& item, ProdutoDto produto) = 0;
    virtual ProdutoVinculadoNota cadastrarProduto(const EntradaItemDto& item, ProdutoDto produto) = 0;
    virtual ProdutoFornecedorDto salvarFatorConversao(const EntradaItemDto& item, ProdutoFornecedorDto produtoFornecedor) = 0;
};

class EntradaNotaFiscalCompraService final : public IEntradaNotaFiscalCompraService {
public:
    EntradaNotaFiscalCompraService(std::shared_ptr<IEntradaRepositoryLocal> entradas, std::shared_ptr<ProdutoRepositoryLocal> produtos,
                                   std::shared_ptr<IProdutoFornecedorRepositoryLocal> links,
                                   std::shared_ptr<IProdutoFornecedorSincService> sinc);
    ~EntradaNotaFiscalCompraService() override;

    std::optional<EntradaDto> getEntradaByIdNotaFiscal(const QString& idNotaFiscalCompra) const override;
    EntradaDto montarEntrada(std::optional<EntradaDto> entrada, const NotaFiscalCompraDto& notaFiscal) const override;
    // Barcode first, then the supplier's own code; reads the links once and the candidates in
    // one query per pass. Nothing is stored.
    void vincularProdutosAutomaticamente(EntradaDto& entrada) const;
    // The links of a stored entry's items, by product and taxable unit.
    void carregarProdutoFornecedorEntradaItem(EntradaDto& entrada) const;

    ProdutoDto criarProdutoDaNota(const EntradaItemDto& item) const override;
    ProdutoFornecedorDto montarProdutoFornecedor(const EntradaItemDto& item, const ProdutoDto& produto) const override;
    double aplicarFatorConversao(const EntradaItemDto& item, const ProdutoFornecedorDto& produtoFornecedor) const override;
    ProdutoVinculadoNota vincularProduto(const EntradaItemDto& item, ProdutoDto produto,
                                         std::optional<ProdutoFornecedorDto> produtoFornecedor) override;
    void desvincularProduto(const EntradaItemDto& item, ProdutoDto produto) override;
    ProdutoVinculadoNota cadastrarProduto(const EntradaItemDto& item, ProdutoDto produto) override;
    ProdutoFornecedorDto salvarFatorConversao(const EntradaItemDto& item, ProdutoFornecedorDto produtoFornecedor) override;

private:
    std::shared_ptr<IEntradaRepositoryLocal> entradas_;
    std::shared_ptr<ProdutoRepositoryLocal> produtos_;
    std::shared_ptr<IProdutoFornecedorRepositoryLocal> links_;
    std::shared_ptr<IProdutoFornecedorSincService> sinc_;
};
