#pragma once

#include <memory>

#include "modules/fornecedor/services/fornecedor_service.h"
#include "shared/components/list/default_list.h"

class Router;

// The supplier list: every live supplier with its city, sorted by trade name, searched word by
// word in the names, the CPF/CNPJ digits and the phone.
class FornecedorBuscaController : public IDefaultListController<FornecedorDto> {
public:
    explicit FornecedorBuscaController(std::shared_ptr<IFornecedorService> service, std::shared_ptr<Router> router = nullptr);

    QCoro::Task<std::vector<FornecedorDto>> fetch() override;
    std::vector<FornecedorDto> where(const std::vector<FornecedorDto>& list, const QString& text) override;
    void sort(std::vector<FornecedorDto>& list) override { ordenar(list); }
    // In list mode: opens the supplier's form.
    QCoro::Task<void> onTap(const FornecedorDto& record) override;
    QCoro::Task<void> addItem() override;

    static void ordenar(std::vector<FornecedorDto>& list);

private:
    std::shared_ptr<IFornecedorService> service_;
    std::shared_ptr<Router> router_;
};
