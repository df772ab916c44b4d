#pragma once

#include <memory>

#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"
#include "shared/repositories/base_service.h"

// What the receivables read of the sales; the sale repository can take this over.
class IVendaSituacaoContas {
public:
    virtual ~IVendaSituacaoContas() = default;
    virtual std::vector<VendaSituacaoConta> getVendasSimpleByIdList(const QStringList& ids) const = 0;
};

// Reads the sale table directly.
class VendaSituacaoContasLocal final : public IVendaSituacaoContas {
public:
    std::vector<VendaSituacaoConta> getVendasSimpleByIdList(const QStringList& ids) const override;
};

class IContaPagarReceberService {
public:
    virtual ~IContaPagarReceberService() = default;
    virtual std::vector<ContaPagarReceberDto> get(const std::optional<QString>& idCliente = {},
                                                  const std::optional<QString>& idVenda = {}, Transaction* txn = nullptr) = 0;
    virtual std::vector<ContaPagarReceberDto> gerarContasReceberVenda(const VendaContasReceberDados& venda) = 0;
    virtual void salvarContasReceberVenda(const VendaContasReceberDados& venda, Transaction& txn,
                                          std::vector<ContaPagarReceberDto>& novas) = 0;
    virtual void desfazerContasPagarReceberVenda(const QString& idVenda, Transaction& txn) = 0;
    virtual void validarContasPagarReceberSelecionadas(const std::vector<ContaPagarReceberDto>& contas) = 0;
};

class ContaPagarReceberService final : public BaseService<ContaPagarReceberDto>, public IContaPagarReceberService {
public:
    explicit ContaPagarReceberService(
        std::shared_ptr<IContaPagarReceberRepositoryLocal> repository = std::make_shared<ContaPagarReceberRepositoryLocal>(),
        std::shared_ptr<IVendaSituacaoContas> vendas = std::make_shared<VendaSituacaoContasLocal>());

    std::vector<ContaPagarReceberDto> get(const std::optional<QString>& idCliente = {}, const std::optional<QString>& idVenda = {},
                                          Transaction* txn = nullptr) override;
    // One receivable per store-credit payment, numbered by due date; nothing is saved.
    std::vector<ContaPagarReceberDto> gerarContasReceberVenda(const VendaContasReceberDados& venda) override;
    // Inside the sale's saving transaction: the receivables of the payments that have none yet,
    // written into `novas`, which must outlive the transaction (a rollback restores them).
    void salvarContasReceberVenda(const VendaContasReceberDados& venda, Transaction& txn,
                                  std::vector<ContaPagarReceberDto>& novas) override;
    // Inside the sale's deleting transaction: its open receivables go; settled ones stay.
    void desfazerContasPagarReceberVenda(const QString& idVenda, Transaction& txn) override;
    void validarContasPagarReceberSelecionadas(const std::vector<ContaPagarReceberDto>& contas) override;

private:
    std::shared_ptr<IContaPagarReceberRepositoryLocal> contas_;
    std::shared_ptr<IVendaSituacaoContas> vendas_;
};
