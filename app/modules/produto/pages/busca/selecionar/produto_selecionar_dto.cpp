/*
 * Formats a row's price as money, from the chosen platform or else the ordinary sale price.
 */
#include "modules/produto/pages/busca/selecionar/produto_selecionar_dto.h"

#include "utilvano/extensions/double_extension.h"

QString ProdutoSelecionarDto::preco(const ProdutoDto& produto) const
{
    const double valor = plataforma ? produto.precoPlataforma(*plataforma) : produto.precoVenda;
    return DoubleExtension::money(valor);
}
