#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

class ProdutoStore;

// One item of the entry being edited, with the values its line shows.
class EntradaItemStore {
public:
    struct Args {
        std::optional<EntradaItemAnalytics> analytics;
        std::optional<BaseStoreFields> base;
        QString idEntrada;
        std::optional<QString> numeroItemNotaFiscal;
        double precoCusto = 0;
        std::shared_ptr<ProdutoStore> produto;
        std::optional<ProdutoFornecedorDto> produtoFornecedor;
        std::optional<NotaFiscalCompraProdutoDto> notaFiscalCompraProduto;
        double quantidade = 0;
    };
    explicit EntradaItemStore(Args args);
    ~EntradaItemStore();
    EntradaItemStore(const EntradaItemStore&) = delete;
    EntradaItemStore& operator=(const EntradaItemStore&) = delete;

    BaseStoreFields base;
    QString idEntrada;
    Observable<double> quantidade;
    Observable<double> precoCusto;
    Observable<std::shared_ptr<ProdutoStore>> produto;
    std::optional<QString> numeroItemNotaFiscal;
    std::optional<NotaFiscalCompraProdutoDto> notaFiscalCompraProduto;
    std::optional<ProdutoFornecedorDto> produtoFornecedor;
    const EntradaItemAnalytics& analytics() const { return analytics_; }
    // The matching panel records how the item got its product.
    void setAnalytics(const EntradaItemAnalytics& analytics) { analytics_ = analytics; }

    // Unit cost times quantity, rounded to the cent.
    Computed<double> precoCustoTotal;
    Computed<bool> produtoVinculado;
    // The product's description, else the invoice line's, else "Produto não identificado".
    Computed<QString> descricaoProduto;
    Computed<std::optional<QString>> codigoBarras;
    Computed<std::optional<QString>> codigoBarrasDisplay;
    Computed<int> numeroCasasDecimaisQuantidade;
    // "1.234,5 CX": the quantity with the product's unit.
    Computed<QString> quantidadeDisplay;
    // The invoice line's taxable unit, empty without invoice line.
    QString descricaoUnidadeNotaFiscal() const;

    EntradaItemDto toDto() const;
    QString toString() const;

private:
    std::optional<QString> barrasPara(const std::optional<QString>& ean) const;

    EntradaItemAnalytics analytics_;
};

struct EntradaItemFactory {
    // The line total is not read: the store computes it from cost and quantity.
    static std::shared_ptr<EntradaItemStore> fromDto(const EntradaItemDto& dto);
};
