#pragma once

class Injector;

// The label scale's repository and service under their interfaces, with the centralised base's
// sync service when the root bound one; the root module and the settings module both bind them.
namespace ConfigBalancaEtiquetadoraBindings {
void ligar(Injector& injector);
}
