/*
 * Declares the form page for one fee, which is filled from the fee passed in or, without one, from
 * the controller's current store.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "shared/components/scaffolds/scaffold_form.h"

class NumeroFormField;
class TaxaDeliveryCadastroController;
class TextFormField;

// "Taxa de entrega": name and value. Read-only for whoever may not change fees.
class TaxaDeliveryCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    TaxaDeliveryCadastroPage(std::shared_ptr<TaxaDeliveryCadastroController> controller, const std::optional<TaxaDeliveryDto>& dto,
                             QWidget* parent = nullptr);

    TextFormField* nome = nullptr;
    NumeroFormField* valor = nullptr;

private:
    // Keeps the controller alive, since the field callbacks hold only a plain pointer to it.
    std::shared_ptr<TaxaDeliveryCadastroController> c_;
};
