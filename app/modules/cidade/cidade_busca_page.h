#pragma once

#include <memory>

class CidadeBuscaController;
class QWidget;

namespace cidade_pages {
// "Cidades": the list of cities; in selection mode a tap closes it with the city's record.
QWidget* listaCidades(std::shared_ptr<CidadeBuscaController> controller, bool modoBusca);
}  // namespace cidade_pages
