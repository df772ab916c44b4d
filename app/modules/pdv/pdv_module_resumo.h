#pragma once

#include <memory>

#include "shared/module/module.h"

class VendaCompartilhamento;
namespace StepNotaFiscalPaginas {
struct Fontes;
}  // namespace StepNotaFiscalPaginas

// The sale summary of the sale module: its one controller and the route "pdv_venda_resumo".
void bindResumoVenda(Injector& injector);
ModuleRoute rotaResumoVenda();
// The sharing of a sale's files over this installation's notes (the summary's and the last sale's).
std::shared_ptr<VendaCompartilhamento> compartilhamentoVenda(Injector& injector);
// The pages and sources the fixes of a failed note open: the same at the counter and in the summary.
StepNotaFiscalPaginas::Fontes fontesTrailNotaFiscal(Injector& injector);
