#pragma once

#include <memory>

#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/repositories/base_service.h"

class VendaRepositoryLocal;

// A receivable after its remote half: what the local write of the sale's transaction stores.
using ContaPagarReceberRemota = BaseService<ContaPagarReceberDto>::RemoteSave;

class IContaPagarReceberService {
public:
    virtual ~IContaPagarReceberService() = default;
    virtual std::vector<ContaPagarReceberDto> get(const std::optional<QString>& idCliente = {},
                                                  const std::optional<QString>& idVenda = {}, Transaction* txn = nullptr) = 0;
    virtual std::vector<ContaPagarReceberDto> gerarContasReceberVenda(const VendaDto& venda) = 0;
    // Before any remote call of a sale's save: the receivables it writes.
    virtual std::vector<ContaPagarReceberDto> prepararContasReceberVenda(const VendaDto& venda) = 0;
    // Their remote halves, before the sale's transaction opens.
    virtual std::vector<ContaPagarReceberRemota> enviarContasReceberVenda(const std::vector<ContaPagarReceberDto>& contas) = 0;
    // Their local halves, inside the sale's transaction.
    virtual void salvarContasReceberVenda(std::vector<ContaPagarReceberRemota>& contas, Transaction& txn) = 0;
    virtual void desfazerContasPagarReceberVenda(const QString& idVenda, Transaction& txn) = 0;
    virtual void validarContasPagarReceberSelecionadas(const std::vector<ContaPagarReceberDto>& contas) = 0;
};

class ContaPagarReceberService final : public BaseService<ContaPagarReceberDto>, public IContaPagarReceberService {
public:
    explicit ContaPagarReceberService(
        std::shared_ptr<IContaPagarReceberRepositoryLocal> repository = std::make_shared<ContaPagarReceberRepositoryLocal>(),
        std::shared_ptr<VendaRepositoryLocal> vendas = nullptr);

    std::vector<ContaPagarReceberDto> get(const std::optional<QString>& idCliente = {}, const std::optional<QString>& idVenda = {},
                                          Transaction* txn = nullptr) override;
    // One receivable per live store-credit payment, numbered by due date; nothing is saved.
    std::vector<ContaPagarReceberDto> gerarContasReceberVenda(const VendaDto& venda) override;
    // The sale's open receivables; without any, the generated ones of the payments that have
    // none yet (a payment keeps its one receivable, open or settled).
    std::vector<ContaPagarReceberDto> prepararContasReceberVenda(const VendaDto& venda) override;
    std::vector<ContaPagarReceberRemota> enviarContasReceberVenda(const std::vector<ContaPagarReceberDto>& contas) override;
    void salvarContasReceberVenda(std::vector<ContaPagarReceberRemota>& contas, Transaction& txn) override;
    // The documents of the new receivables once the sale has its number: "<ddd>.<n>-<i>/<k>".
    static void numerarDocumentos(std::vector<ContaPagarReceberDto*> novas, int codigoDispositivo, int codigoVenda);
    // Inside the sale's deleting transaction: its open receivables go; settled ones stay.
    void desfazerContasPagarReceberVenda(const QString& idVenda, Transaction& txn) override;
    void validarContasPagarReceberSelecionadas(const std::vector<ContaPagarReceberDto>& contas) override;

private:
    std::shared_ptr<IContaPagarReceberRepositoryLocal> contas_;
    std::shared_ptr<VendaRepositoryLocal> vendas_;  // made when first needed
};
