#pragma once

#include <functional>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/module/module.h"

class Injector;
class PdvController;
class PdvPage;
enum class MenuLateralComando;

// The side menu's print, conference, contingency, receivables and customisation: their services
// and the screen's side, once the page exists.
void ligarMenuPdv(Injector& injector, const std::shared_ptr<PdvController>& controller, PdvPage* page);
// Those entries, when the screen has its side of them.
void acoesMenuPdv(std::map<MenuLateralComando, std::function<QCoro::Task<void>()>>& acoes, const std::shared_ptr<PdvController>& controller);
// "customizacao_pdv": the sale screen's customisation page.
ModuleRoute rotaCustomizacaoPdv();
