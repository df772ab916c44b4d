#pragma once

#include <memory>

#include "shared/module/module.h"

class Injector;
class PdvController;
class PdvPage;
struct PdvPageAmbiente;

// The sale page's cash register side: the opening dialog and the side menu it offers.
void prepararCaixaPdv(Injector& injector, const std::shared_ptr<PdvController>& controller, PdvPageAmbiente& ambiente);
// Once the page exists: the screen side of the cash commands and the services they use.
void ligarCaixaPdv(Injector& injector, const std::shared_ptr<PdvController>& controller, PdvPage* page);
// "fechamento_caixa": the register's screens under the sale screen.
ModuleRoute rotaFechamentoCaixaPdv();
