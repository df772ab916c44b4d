#pragma once

#include <memory>

class Injector;
class PdvController;
class PdvPage;

// Once the page exists: the add-on and flavour dialogs over it and the catalogue services they use.
void ligarComplementosPdv(Injector& injector, const std::shared_ptr<PdvController>& controller, PdvPage* page);
