/*
 * Builds and copies products and works out values that hang on other fields: the stock's decimal
 * places, and a platform's price and offer flag.
 */
#include "modules/produto/dtos/produto_dto.h"

#include <algorithm>

#include "utilvano/extensions/double_extension.h"

ProdutoDto ProdutoDto::novo()
{
    ProdutoDto p;
    p.descricao = QString();
    p.calcularCasasDecimais();
    return p;
}

ProdutoDto ProdutoDto::clone() const
{
    ProdutoDto copia = *this;
    copia.base = base.clone();
    copia.calcularCasasDecimais();
    return copia;
}

int ProdutoDto::casasDecimaisEstoque(double quantidade, std::optional<int> casasUnidade)
{
    const int daQuantidade = DoubleExtension::getQtdDecimals(quantidade);
    // The unit gives the minimum: a stock of 1.25 with a unit of 3 places gives 3. A unit without
    // places counts as 0, and 4 is the ceiling.
    return std::min(std::max(daQuantidade, casasUnidade.value_or(0)), 4);
}

double ProdutoDto::precoPlataforma(EnumPlataformaVenda plataforma) const
{
    for (const ProdPrecoPlataformaDto& p : precosPlataforma)
        if (p.plataformaVenda == plataforma) return p.precoVenda;
    return precoVenda;
}

bool ProdutoDto::ofereceNaPlataforma(EnumPlataformaVenda plataforma) const
{
    switch (plataforma) {
    case EnumPlataformaVenda::catalogoOnline: return vendidoNoCatalogo;
    case EnumPlataformaVenda::menuDigital: return exibidoNoMenuDigital;
    case EnumPlataformaVenda::iFood: return vendidoNoIFood;
    }
    return false;
}
