/*
 * Supplies the title, columns and cells of the sales-per-product report, leaving the rest to its
 * base class.
 */
#include "modules/relatorios/submodules/vendas_por_produto/vendas_por_produto_controller.h"

// Quantities and value stay unformatted, because the columns format them and sum the last two.
std::vector<QVariant> VendasPorProdutoController::linhaRelatorio(const VendaPorProdutoDto& v)
{
    return {v.descricao, v.unidade, v.qtdEstoque, v.qtdTotal, v.valorTotalOperacao};
}

void VendasPorProdutoController::descrever(Report<VendaPorProdutoDto>& r) const
{
    r.title = QStringLiteral("Vendas por Produto");
    // The order must match the cells of linhaRelatorio. Stock has no total, unlike quantity sold
    // and sales value.
    r.columns = {ReportColumn(QStringLiteral("Produto"), 6, ReportAlignment::centerLeft),
                 ReportColumn(QStringLiteral("UN"), 2, ReportAlignment::center),
                 ReportColumn(QStringLiteral("Estoque"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted),
                 ReportColumn(QStringLiteral("Qtd. vendida"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted).total(),
                 ReportColumn(QStringLiteral("Total vendas"), 2, ReportAlignment::centerRight).format(TypeFormat::moneyWithoutSymbol).total()};
    r.toRow = &VendasPorProdutoController::linhaRelatorio;
}
