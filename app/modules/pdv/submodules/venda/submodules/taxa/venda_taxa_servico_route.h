#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/module/module.h"

class Router;
class VendaStore;

// "pdv_taxa_servico" of the sale screen; argument "taxas": the sale's list of fees.
ModuleRoute rotaVendaTaxaServico();

// Refuses while a payment order does not let the sale change; otherwise opens the fee page over
// the sale's fees and returns when it closes.
QCoro::Task<void> abrirTaxasServicoVenda(std::shared_ptr<VendaStore> venda, Router* router);
