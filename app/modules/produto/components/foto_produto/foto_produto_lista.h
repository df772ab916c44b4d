#pragma once

#include <functional>
#include <memory>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/components/list/default_list.h"

class ProdFotoService;

// Puts each product row's main photo, in a circle, before the row's texts. A photo is read
// only when its row is painted, once per list page, off the UI thread.
void mostrarFotosNaLista(DefaultList<ProdutoDto>* lista, std::function<std::shared_ptr<ProdFotoService>()> servico);
