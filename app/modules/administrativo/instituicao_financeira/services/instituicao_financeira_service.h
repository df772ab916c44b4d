#pragma once

#include <memory>

#include "modules/administrativo/instituicao_financeira/instituicao_financeira_repository_local.h"
#include "shared/repositories/base_service.h"

// The institutions' way to the centralised base (endpoint "instituicaoFinanceira").
class IInstituicaoFinanceiraSincService {
public:
    virtual ~IInstituicaoFinanceiraSincService() = default;
    virtual InstituicaoFinanceiraDto post(const InstituicaoFinanceiraDto& record) = 0;
    virtual InstituicaoFinanceiraDto put(const InstituicaoFinanceiraDto& record) = 0;
};

class IInstituicaoFinanceiraService {
public:
    virtual ~IInstituicaoFinanceiraService() = default;
    virtual std::vector<InstituicaoFinanceiraDto> getAll(Transaction* txn = nullptr) const = 0;
    // The edited list in one transaction: removed entries (deletion time set) first, so that
    // none of them blocks a new one with its name or CNPJ; then the others.
    virtual std::vector<InstituicaoFinanceiraDto> salvarLista(std::vector<InstituicaoFinanceiraDto> lista) = 0;
    // The two halves, for a caller saving the list inside a transaction of its own: the remote
    // calls before it opens, the local writes inside it (keep `respostas` until it ends).
    using RemoteSave = BaseService<InstituicaoFinanceiraDto>::RemoteSave;
    virtual std::vector<RemoteSave> salvarListaRemoto(std::vector<InstituicaoFinanceiraDto> lista) = 0;
    virtual std::vector<InstituicaoFinanceiraDto> salvarListaInTransaction(std::vector<RemoteSave>& respostas, Transaction& txn) = 0;
};

// An institution is removed by saving it with its deletion time: there is no delete hook, the
// put carries it to the centralised base.
class InstituicaoFinanceiraService final : public BaseService<InstituicaoFinanceiraDto>, public IInstituicaoFinanceiraService {
public:
    explicit InstituicaoFinanceiraService(
        std::shared_ptr<IInstituicaoFinanceiraRepositoryLocal> repository = std::make_shared<InstituicaoFinanceiraRepositoryLocal>(),
        std::shared_ptr<IInstituicaoFinanceiraSincService> sinc = nullptr);

    std::vector<InstituicaoFinanceiraDto> getAll(Transaction* txn = nullptr) const override
    {
        return BaseService::getAll(txn);
    }
    std::vector<InstituicaoFinanceiraDto> salvarLista(std::vector<InstituicaoFinanceiraDto> lista) override;
    using RemoteSave = BaseService<InstituicaoFinanceiraDto>::RemoteSave;
    std::vector<RemoteSave> salvarListaRemoto(std::vector<InstituicaoFinanceiraDto> lista) override;
    std::vector<InstituicaoFinanceiraDto> salvarListaInTransaction(std::vector<RemoteSave>& respostas, Transaction& txn) override;

    InstituicaoFinanceiraDto onPostBaseCentralizada(const InstituicaoFinanceiraDto& record) override;
    InstituicaoFinanceiraDto onPutBaseCentralizada(const InstituicaoFinanceiraDto& record, Transaction* txn) override;

private:
    IInstituicaoFinanceiraSincService& sinc() const;
    std::shared_ptr<IInstituicaoFinanceiraSincService> sinc_;
};
