#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "shared/repositories/base_service.h"

class IEntradaRepositoryLocal;
class IProdAjusteEstoqueRepositoryLocal;
class INotaFiscalCompraSincService;

class INotaFiscalCompraService {
public:
    virtual ~INotaFiscalCompraService() = default;
    virtual std::vector<NotaFiscalCompraSimpleDto> filtrar(const std::optional<QDateTime>& dataHoraInicial,
                                                           const std::optional<QDateTime>& dataHoraFinal,
                                                           const std::vector<EnumSituacaoNotaFiscalCompra>& situacoes) const = 0;
    virtual std::optional<NotaFiscalCompraDto> getByChaveAcesso(const QString& chaveAcesso) const = 0;
    // Deleted invoices included when `deleted`.
    virtual std::optional<NotaFiscalCompraSimpleDto> getSimpleById(const QString& id, bool deleted = true) const = 0;
    virtual void compactarXML(NotaFiscalCompraDto& nota) const = 0;
    // The invoice and the stock entry made from it, with the entry's stock given back.
    virtual void deleteRecord(NotaFiscalCompraDto& nota, Transaction* txn = nullptr) = 0;
};

// Purchase invoices. With the centralised base active a deletion goes there first and the
// answer (the invoice and the stock adjustments to write) is stored locally in one transaction.
class NotaFiscalCompraService final : public BaseService<NotaFiscalCompraDto>, public INotaFiscalCompraService {
public:
    NotaFiscalCompraService(std::shared_ptr<INotaFiscalCompraRepositoryLocal> repository,
                            std::shared_ptr<INotaFiscalCompraSincService> sinc, std::shared_ptr<IEntradaRepositoryLocal> entradas,
                            std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes);

    std::vector<NotaFiscalCompraSimpleDto> filtrar(const std::optional<QDateTime>& dataHoraInicial,
                                                   const std::optional<QDateTime>& dataHoraFinal,
                                                   const std::vector<EnumSituacaoNotaFiscalCompra>& situacoes) const override;
    std::optional<NotaFiscalCompraDto> getByChaveAcesso(const QString& chaveAcesso) const override;
    std::optional<NotaFiscalCompraSimpleDto> getSimpleById(const QString& id, bool deleted = true) const override;
    void compactarXML(NotaFiscalCompraDto& nota) const override;
    void deleteRecord(NotaFiscalCompraDto& nota, Transaction* txn = nullptr) override;

    NotaFiscalCompraDto onPostBaseCentralizada(const NotaFiscalCompraDto& record) override;
    NotaFiscalCompraDto onPutBaseCentralizada(const NotaFiscalCompraDto& record, Transaction* txn) override;

private:
    std::shared_ptr<INotaFiscalCompraRepositoryLocal> notas_;
    std::shared_ptr<INotaFiscalCompraSincService> sinc_;
    std::shared_ptr<IEntradaRepositoryLocal> entradas_;
    std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes_;
};
