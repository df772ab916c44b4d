#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/produto/dtos/produto_dto.h"

class ProdutoCadastroSimplificadoController;
class QWidget;

// "Novo produto": the quick registration, opened over the page that needs a product.
class ProdutoCadastroSimplificadoDialog {
public:
    // The stored product, or none when closed without saving.
    static QCoro::Task<std::optional<ProdutoDto>> show(QWidget* context, ProdutoDto base,
                                                       std::shared_ptr<ProdutoCadastroSimplificadoController> controller);
};
