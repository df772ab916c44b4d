#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/produto/dtos/produto_dto.h"

class CadastroProdutoEntradaManualController;
class QWidget;

// What the quick registration hands back: the stored product and the item to put on the entry.
struct CadastroProdutoEntradaManualResultado {
    double precoCustoEntrada = 0;
    ProdutoDto produto;
    double quantidadeEntrada = 0;
};

// "Cadastrar produto": a product with the few data a stock entry needs, stored in the catalogue,
// with the cost and quantity received. Opened from the item panel with what it holds.
class CadastroProdutoEntradaManualDialog {
public:
    // None when left without saving.
    static QCoro::Task<std::optional<CadastroProdutoEntradaManualResultado>> show(
        QWidget* context, std::shared_ptr<CadastroProdutoEntradaManualController> controller, const QString& textoProduto, bool telaCheia,
        const QString& textoPrecoCusto, const QString& textoQuantidade);
};
