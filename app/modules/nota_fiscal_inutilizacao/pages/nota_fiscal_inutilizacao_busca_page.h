#pragma once

#include <memory>

class QWidget;
class NotaFiscalInutilizacaoBuscaController;

namespace nota_fiscal_inutilizacao_pages {
// "Inutilização de nota fiscal": the stored voids, newest first, with "Adicionar".
QWidget* lista(std::shared_ptr<NotaFiscalInutilizacaoBuscaController> controller);
}  // namespace nota_fiscal_inutilizacao_pages
