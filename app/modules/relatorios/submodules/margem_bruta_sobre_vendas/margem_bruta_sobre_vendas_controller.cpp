/*
 * Describes a per-product gross margin table and fills its rows. The row function yields seven
 * cells and the description sets seven columns, paired by position, so a cell added, removed or
 * moved in one list needs the same change in the other.
 */
#include "modules/relatorios/submodules/margem_bruta_sobre_vendas/margem_bruta_sobre_vendas_controller.h"

std::vector<QVariant> MargemBrutaSobreVendasController::linhaRelatorio(const VendaPorProdutoDto& v)
{
    // The last cell is an amount, not a percentage: 150 sold at a cost of 100 gives 50, and a cost
    // above the value sold gives a negative margin.
    return {v.descricao, v.unidade, v.qtdEstoque, v.qtdTotal, v.valorTotalOperacao, v.custoTotal, v.valorTotalOperacao - v.custoTotal};
}

void MargemBrutaSobreVendasController::descrever(Report<VendaPorProdutoDto>& r) const
{
    r.title = QStringLiteral("Margem Bruta Sobre Vendas");
    r.observation = QStringLiteral("* Custo: Preço de custo mais o percentual de outros custos do produto.\n"
                                   "* Faturamento: Preço de venda mais os complementos menos o valor de desconto.");
    // Shared by the three money columns so that they keep the same width, alignment, format and
    // total.
    auto dinheiro = [](const char* t) {
        return ReportColumn(QString::fromUtf8(t), 2, ReportAlignment::centerRight).format(TypeFormat::moneyWithoutSymbol).total();
    };
    r.columns = {ReportColumn(QStringLiteral("Produto"), 6, ReportAlignment::centerLeft),
                 ReportColumn(QStringLiteral("UN"), 1, ReportAlignment::center),
                 ReportColumn(QStringLiteral("Estoque"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted),
                 ReportColumn(QStringLiteral("Qtd. vendida"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted).total(),
                 dinheiro("Faturamento*"), dinheiro("Custo*"), dinheiro("Margem bruta")};
    r.toRow = &MargemBrutaSobreVendasController::linhaRelatorio;
}
