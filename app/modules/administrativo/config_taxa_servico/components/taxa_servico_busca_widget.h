#pragma once

#include <memory>

#include "modules/administrativo/config_taxa_servico/components/taxa_servico_busca_widget_controller.h"
#include "shared/components/busca/busca_widgets.h"

// Failures of the search are shown in the error dialog.
class TaxaServicoBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    explicit TaxaServicoBuscaWidget(std::shared_ptr<TaxaServicoBuscaWidgetController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<TaxaServicoBuscaWidgetController> controller_;
};
