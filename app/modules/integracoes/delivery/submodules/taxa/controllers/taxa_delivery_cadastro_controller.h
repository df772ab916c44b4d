#pragma once

#include <functional>
#include <memory>

#include "modules/integracoes/delivery/submodules/taxa/stores/taxa_delivery_store.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/repositories/on_data_changed_controller.h"

class TaxaDeliveryService;

// "Taxa de entrega": one fee added, changed or deleted. Only administrators store or delete a
// fee (the list hides "Adicionar" from the others, and this check covers every other way in).
class TaxaDeliveryCadastroController : public IFormController {
public:
    struct Dependencias {
        std::shared_ptr<TaxaDeliveryService> service;
        // Told of every fee saved or deleted.
        std::shared_ptr<OnDataChangedController<TaxaDeliveryDto>> lista;
        std::function<bool()> operadorAdmin;
        std::function<void()> fechar;
    };
    explicit TaxaDeliveryCadastroController(Dependencias d);

    void setTaxaFromDto(const TaxaDeliveryDto& dto) { taxa = TaxaDeliveryStoreFactory::fromDto(dto); }

    QCoro::Task<void> load() override { co_return; }
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    // Once the fee is stored.
    bool canDelete() const override;
    bool podeAlterar() const { return d_.operadorAdmin && d_.operadorAdmin(); }

    std::shared_ptr<TaxaDeliveryStore> taxa = std::make_shared<TaxaDeliveryStore>();

private:
    void exigirAdministrador() const;
    Dependencias d_;
};
