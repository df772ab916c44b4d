/*
 * A lookup field for one customer; it shares ownership of the controller, where the choice itself
 * is kept.
 */
#pragma once

#include <memory>

#include "modules/cliente/components/cliente_busca_widget_controller.h"
#include "shared/components/busca/busca_widgets.h"

class ClienteBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    explicit ClienteBuscaWidget(std::shared_ptr<ClienteBuscaWidgetController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<ClienteBuscaWidgetController> controller_;
};
