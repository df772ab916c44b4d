#pragma once

#include <memory>

class CidadeBuscaController;
class QWidget;

namespace cidade_pages {
// "Cidades": the list of cities; in selection mode a tap closes it with the city's record.
// "Adicionar" shows only while `podeAdicionar` (an administrator, or no operator logged in).
QWidget* listaCidades(std::shared_ptr<CidadeBuscaController> controller, bool modoBusca, bool podeAdicionar = false,
                      const QString& pesquisa = QString());
}  // namespace cidade_pages
