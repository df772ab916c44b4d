#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

class Injector;
struct VendaDto;

// Binds the item transfer service and the transfer dialog's controller, unless bound already.
void bindTransferenciaProdutos(Injector& injector);

// The sale screen's "Transferir produtos": the dialog over the sale's record, true when items
// moved; empty while the controller is not bound.
std::function<QCoro::Task<bool>(VendaDto venda)> abrirTransferenciaProdutos(Injector& injector);
