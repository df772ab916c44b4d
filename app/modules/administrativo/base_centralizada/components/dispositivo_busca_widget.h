#pragma once

#include <memory>

#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget_controller.h"
#include "shared/components/busca/busca_widgets.h"

// Shown only while the controller's `visibility` is true; decides it again when created.
class DispositivoBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    explicit DispositivoBuscaWidget(std::shared_ptr<DispositivoBuscaWidgetController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<DispositivoBuscaWidgetController> controller_;
};
