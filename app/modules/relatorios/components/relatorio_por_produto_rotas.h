#pragma once

#include <functional>
#include <memory>

#include "modules/relatorios/components/relatorio_por_produto_controller.h"
#include "modules/relatorios/components/relatorio_por_produto_page.h"
#include "shared/module/module.h"

class RelatorioPorProdutoController;

// What the two per-product report modules share: the group lookup's service and the page.
namespace RelatorioPorProdutoRotas {
void bindGrupos(Injector& injector);
RelatorioPorProdutoController::Ambiente ambiente(Injector& injector);
QWidget* pagina(RelatorioPorProdutoPage::Tipo tipo, std::shared_ptr<RelatorioPorProdutoController> controller, const RouteArgs& args,
                std::function<void()> aoFechar = {});
}  // namespace RelatorioPorProdutoRotas
