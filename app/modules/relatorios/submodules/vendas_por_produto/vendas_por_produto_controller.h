#pragma once

#include <memory>

#include "modules/relatorios/components/relatorio_por_produto_controller.h"

// The sales per product of a period, at the cost recorded on the sale.
class IVendasPorProdutoService {
public:
    virtual ~IVendasPorProdutoService() = default;
    virtual std::vector<VendaPorProdutoDto> getVendasPorProduto(const VendasFiltroRelatorio& filtro) = 0;
};

class VendasPorProdutoService final : public IVendasPorProdutoService {
public:
    explicit VendasPorProdutoService(std::shared_ptr<VendaRepositoryLocal> repository) : repository_(std::move(repository)) {}
    std::vector<VendaPorProdutoDto> getVendasPorProduto(const VendasFiltroRelatorio& filtro) override
    {
        return repository_->getVendasPorProduto(filtro, true);
    }

private:
    std::shared_ptr<VendaRepositoryLocal> repository_;
};

// "Vendas por produto": quantity and value sold per product, with its stock.
class VendasPorProdutoController final : public RelatorioPorProdutoController {
public:
    using RelatorioPorProdutoController::RelatorioPorProdutoController;
    // The cells: description, unit, stock, quantity sold, value sold.
    static std::vector<QVariant> linhaRelatorio(const VendaPorProdutoDto& v);

protected:
    void descrever(Report<VendaPorProdutoDto>& report) const override;
    bool imprimeOperador() const override { return false; }
};
