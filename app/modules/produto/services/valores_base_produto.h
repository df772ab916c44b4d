#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "modules/produto/dtos/produto_dto.h"

class IProdGrupoService;
class IProdUnidadeService;
class ProdGrupoStore;
class ProdutoStore;

// The starting values of a product registered on the spot ("Novo produto", the stock entry's
// "Cadastrar produto"): one rule for every caller.
namespace ValoresBaseProduto {
// The reference product's unit, group and subgroup when they have a description, else the
// default unit ("UN"), the only group and that group's only live subgroup; origin code 0.
// The defaults are read on a worker.
QCoro::Task<void> atribuir(std::shared_ptr<ProdutoStore> produto, ProdutoDto referencia, std::shared_ptr<IProdUnidadeService> unidades,
                           std::shared_ptr<IProdGrupoService> grupos);
// Another group keeps the subgroup only when it belongs to it, else takes the group's only live
// one (none when it has several). True when the subgroup was left empty for a choice.
bool aplicarGrupo(ProdutoStore& produto, std::shared_ptr<ProdGrupoStore> grupo);
}  // namespace ValoresBaseProduto
