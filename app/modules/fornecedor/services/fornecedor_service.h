#pragma once

#include <memory>

#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/fornecedor/services/i_fornecedor_sinc_service.h"
#include "shared/repositories/base_service.h"

class IFornecedorService : public BaseService<FornecedorDto> {
public:
    using BaseService<FornecedorDto>::BaseService;
};

// No trigger queues suppliers: with the centralised base active each save and delete goes
// there first and the server's copy is stored. Without a sync service bound an active base
// refuses the save, and nothing is written.
class FornecedorService final : public IFornecedorService {
public:
    explicit FornecedorService(std::shared_ptr<IFornecedorRepositoryLocal> repository = std::make_shared<FornecedorRepositoryLocal>(),
                               std::shared_ptr<IFornecedorSincService> sinc = nullptr);

    FornecedorDto onPostBaseCentralizada(const FornecedorDto& record) override;
    FornecedorDto onPutBaseCentralizada(const FornecedorDto& record, Transaction* txn) override;
    std::optional<FornecedorDto> onDeleteBaseCentralizada(const FornecedorDto& record) override;

    IFornecedorRepositoryLocal& fornecedores() const { return *fornecedores_; }

private:
    IFornecedorSincService& sinc() const;

    std::shared_ptr<IFornecedorRepositoryLocal> fornecedores_;
    std::shared_ptr<IFornecedorSincService> sinc_;
};
