#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/module/module.h"

class QDateTime;
struct VendaFormaPagamentoDto;

class Injector;
class PdvController;
class Router;
enum class PdvDestino;
class PdvPage;
struct PdvPageAmbiente;

// The sale page's cash register side: the opening dialog and the side menu it offers.
void prepararCaixaPdv(Injector& injector, const std::shared_ptr<PdvController>& controller, PdvPageAmbiente& ambiente);
// Once the page exists: the screen side of the cash commands and the services they use.
// `cancelarTransacaoPos` reverses a deleted sale's card charges on their terminals.
void ligarCaixaPdv(Injector& injector, const std::shared_ptr<PdvController>& controller, PdvPage* page,
                   std::function<QCoro::Task<QDateTime>(VendaFormaPagamentoDto)> cancelarTransacaoPos = {});
// Leaves the sale screen: a closing sale back to the closing screen, an attendance to the grid.
void navegarParaPdv(const std::shared_ptr<Router>& router, PdvDestino destino);
// After an attendance was saved or paid: back to the tables grid when it was visited, else a
// fresh sale screen.
void voltarAosAtendimentosPdv(const std::shared_ptr<Router>& router);
// "fechamento_caixa": the register's screens under the sale screen.
ModuleRoute rotaFechamentoCaixaPdv();
