#pragma once

#include <functional>
#include <memory>

#include <QColor>

class Injector;
class PdvController;
class QWidget;
struct PdvDescontoServicos;

// What the discount checks read of the application: the operator's role and limit.
PdvDescontoServicos servicosDescontoPdv(Injector& injector);
// The application's primary colour, read when asked (it marks the chosen kind of discount).
std::function<QColor()> corDestaqueDescontoPdv(Injector& injector);
// Once the page exists: its discount dialogs and supervisor.
void ligarDescontoPdv(Injector& injector, const std::shared_ptr<PdvController>& controller, QWidget* pagina);
