#pragma once

#include "modules/relatorios/components/relatorio_por_produto_controller.h"

// "Margem bruta": value sold, cost of what was sold and their difference per product.
class MargemBrutaSobreVendasController final : public RelatorioPorProdutoController {
public:
    using RelatorioPorProdutoController::RelatorioPorProdutoController;
    // The cells: description, unit, stock, quantity, value sold, cost, margin.
    static std::vector<QVariant> linhaRelatorio(const VendaPorProdutoDto& v);

protected:
    void descrever(Report<VendaPorProdutoDto>& report) const override;
    bool imprimeOperador() const override { return true; }
};
