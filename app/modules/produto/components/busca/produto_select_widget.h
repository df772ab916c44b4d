#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/components/busca/busca_widgets.h"
#include "shared/stores/observable.h"

// The one product of a filter, chosen on the product search page.
class ProdutoSelectWidgetController {
public:
    using Abrir = std::function<QCoro::Task<QVariant>(QString, QVariantMap)>;
    // `abrir` opens a route and gives what it closed with; the running root view by default.
    explicit ProdutoSelectWidgetController(Abrir abrir = {});

    Observable<std::optional<ProdutoDto>> produto;

    void setProduto(std::optional<ProdutoDto> value);
    // Leaving the search without a choice keeps the product; a record of another type is an error.
    QCoro::Task<std::optional<ProdutoDto>> selectProduto();
    QString toString() const;

private:
    Abrir abrir_;
};

// "Produto" with its lookup field; the field's text follows the choice a moment after it
// changes. Failures of the search go to the error dialog.
class ProdutoSelectWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    static constexpr int kAtrasoTextoMs = 100;
    explicit ProdutoSelectWidget(std::shared_ptr<ProdutoSelectWidgetController> controller, QWidget* parent = nullptr);

private:
    void agendarTexto();

    std::shared_ptr<ProdutoSelectWidgetController> controller_;
    std::shared_ptr<Reaction<QString>> reacao_;
};
