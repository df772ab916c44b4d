#pragma once

#include <memory>

#include "modules/operador/components/operador_busca_widget_controller.h"
#include "shared/components/busca/busca_widgets.h"

// While `operadorAdmin` is false the field is locked: disabled, without tap or clear button.
class OperadorBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    OperadorBuscaWidget(std::shared_ptr<OperadorBuscaWidgetController> controller, const QString& label,
                        QWidget* parent = nullptr);

private:
    void applyLock(bool admin);
    std::shared_ptr<OperadorBuscaWidgetController> controller_;
};
