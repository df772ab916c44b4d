#pragma once

#include <memory>

#include "modules/fornecedor/services/fornecedor_service.h"
#include "modules/fornecedor/stores/fornecedor_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

class CidadeService;
class FornecedorBuscaController;
class IPageUi;

// The supplier form: an unchanged form closes without writing; a city without id or name is
// dropped before the save, and the saved city is read again by id.
class FornecedorCadastroController : public IFormController {
public:
    FornecedorCadastroController(std::shared_ptr<IFornecedorService> service, std::shared_ptr<CidadeService> cidades,
                                 std::shared_ptr<FornecedorBuscaController> lista);

    std::unique_ptr<FornecedorStore> fornecedor = FornecedorFactory::newStore();
    std::shared_ptr<IPageUi> ui;

    QCoro::Task<void> load() override { co_return; }
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return fornecedor->base.dataHoraCriado.has_value(); }
    std::shared_ptr<CidadeService> cidadeService() const { return cidades_; }

    // The record to store: an address city without id or name goes as none.
    static FornecedorDto paraSalvar(FornecedorDto record);

private:
    std::shared_ptr<IFornecedorService> service_;
    std::shared_ptr<CidadeService> cidades_;
    std::shared_ptr<FornecedorBuscaController> lista_;
};
