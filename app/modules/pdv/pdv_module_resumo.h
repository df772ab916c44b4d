#pragma once

#include "shared/module/module.h"

// The sale summary of the sale module: its one controller and the route "pdv_venda_resumo".
void bindResumoVenda(Injector& injector);
ModuleRoute rotaResumoVenda();
