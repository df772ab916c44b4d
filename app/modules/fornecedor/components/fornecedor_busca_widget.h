/*
 * Declares the supplier lookup field, which shares ownership of the controller holding the choice,
 * so the choice can outlast the widget.
 */
#pragma once

#include <memory>

#include "modules/fornecedor/components/fornecedor_busca_widget_controller.h"
#include "shared/components/busca/busca_widgets.h"

class FornecedorBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    explicit FornecedorBuscaWidget(std::shared_ptr<FornecedorBuscaWidgetController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<FornecedorBuscaWidgetController> controller_;
};
