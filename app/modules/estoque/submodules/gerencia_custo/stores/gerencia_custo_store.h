#pragma once

#include <memory>

#include <QString>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/stores/observable.h"

class ProdutoStore;

// One reviewed product of an entry, as the finalisation receives it: nothing rounded.
struct GerenciaCustoDto {
    ProdutoDto produto;
    double precoCusto = 0;
    double precoVenda = 0;
    double margem = 0;
};

// The text a table field holds; written at construction and by the table's own edit handlers.
struct GerenciaCustoTexto {
    QString text;
};

// One row of the cost management page: the product as it was before the entry (the reference,
// never changed), the entry's new unit cost, and the sale price and margin under review. Setting
// the price recomputes the margin and setting the margin recomputes the price; nothing rounds.
class GerenciaCustoStore {
public:
    GerenciaCustoStore(std::shared_ptr<ProdutoStore> produto, double precoCusto, double precoVenda, double margem);
    ~GerenciaCustoStore();
    GerenciaCustoStore(const GerenciaCustoStore&) = delete;
    GerenciaCustoStore& operator=(const GerenciaCustoStore&) = delete;

    Observable<std::shared_ptr<ProdutoStore>> produto;
    Observable<double> precoCusto;
    Observable<double> precoVenda;
    Observable<double> margem;

    GerenciaCustoTexto precoVendaController;
    GerenciaCustoTexto margemController;

    // The reference product's other costs (percent of the cost price).
    Computed<double> outrosCustos;
    // Strict comparisons with the reference product; false when either side is NaN.
    Computed<bool> aumentouPrecoCusto;
    Computed<bool> diminuiuPrecoCusto;
    Computed<bool> temAlteracaoPrecoCusto;
    Computed<bool> aumentouPrecoVenda;
    Computed<bool> diminuiuPrecoVenda;
    Computed<bool> temAlteracaoPrecoVenda;
    Computed<bool> aumentouMargem;
    Computed<bool> diminuiuMargem;
    Computed<bool> temAlteracaoMargem;

    double custoTotal() const;
    const QString& idProduto() const;

    void setPrecoVenda(double value);
    void setMargem(double value);
    void calcularMargem();
    void calcularPrecoVenda();

    GerenciaCustoDto toDto() const;
    // A working copy: a cloned reference product, the same three values, fresh texts.
    std::shared_ptr<GerenciaCustoStore> clone() const;
    QString toString() const;

private:
    QString idProduto_;
};
