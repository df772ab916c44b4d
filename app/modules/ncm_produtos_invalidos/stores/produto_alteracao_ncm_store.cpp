/*
 * Seeds the editable NCM from the loaded record before moving that record into produto_.
 */
#include "modules/ncm_produtos_invalidos/stores/produto_alteracao_ncm_store.h"

ProdutoAlteracaoNcmStore::ProdutoAlteracaoNcmStore(ProdutoDto produto)
    : ncm(produto.ncm), alterado([this] { return ncm() != produto_().ncm; }), produto_(std::move(produto))
{
}
