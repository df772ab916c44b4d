#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "modules/administrativo/config_taxa_servico/stores/taxa_servico_store.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/repositories/on_data_changed_controller.h"

class TaxaServicoService;

// "Taxa de serviço": one fee added, changed or deleted. Only administrators store or delete a
// fee: taking a mandatory fee off a sale needs their consent, so changing the fee needs it too.
class ConfigTaxaServicoCadastroController : public IFormController {
public:
    struct Dependencias {
        std::shared_ptr<TaxaServicoService> service;
        // Told of every fee saved or deleted.
        std::shared_ptr<OnDataChangedController<TaxaServicoDto>> lista;
        std::function<bool()> operadorAdmin;
        std::function<void()> fechar;
    };
    explicit ConfigTaxaServicoCadastroController(Dependencias d);

    void setTaxaFromDto(const TaxaServicoDto& dto) { taxa = TaxaServicoStoreFactory::fromDto(dto); }

    QCoro::Task<void> load() override { co_return; }
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    // Once the fee is stored.
    bool canDelete() const override;

    void setTipo(EnumTipoTaxaServico tipo);
    void setObrigatoria(bool v);

    // A new fee until a record is given: by percentage, 0, not mandatory, not a tip.
    std::shared_ptr<TaxaServicoStore> taxa = std::make_shared<TaxaServicoStore>(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                                                std::nullopt, false);

private:
    void exigirAdministrador() const;
    Dependencias d_;
};
