#pragma once

#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<ContaPagarReceberDto>;
extern template class EntityRepositoryLocal<ContaPagarReceberDto>;
extern template class SingleTableRepositoryLocal<ContaPagarReceberDto>;

class IContaPagarReceberRepositoryLocal : public SingleTableRepositoryLocal<ContaPagarReceberDto> {
public:
    // The open receivables (no live settlement) of the sale and/or customer, by due date.
    virtual std::vector<ContaPagarReceberDto> getAllContas(const std::optional<QString>& idVenda = {}, Transaction* txn = nullptr,
                                                           const std::optional<QString>& idCliente = {}) const = 0;
    // The ids of the store-credit payments of the sale that have a live receivable, open or settled.
    virtual QStringList pagamentosComConta(const QString& idVenda, Transaction* txn) const = 0;
    // Physically removes every receivable that has a sale (all sales cleared).
    virtual void deleteAllByVendas() = 0;
};

class ContaPagarReceberRepositoryLocal final : public IContaPagarReceberRepositoryLocal {
public:
    ContaPagarReceberRepositoryLocal();
    ~ContaPagarReceberRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("conta_pagar_receber"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ContaPagarReceberDto& record) const override;
    ContaPagarReceberDto fromMap(const Row& row) const override;
    // A receivable from the sale query's row, whose columns carry the "_venda" names.
    static ContaPagarReceberDto fromMapVenda(const Row& row);
    void validate(const ContaPagarReceberDto& record, bool sincronizacao) const override;

    std::vector<ContaPagarReceberDto> getAllContas(const std::optional<QString>& idVenda = {}, Transaction* txn = nullptr,
                                                   const std::optional<QString>& idCliente = {}) const override;
    QStringList pagamentosComConta(const QString& idVenda, Transaction* txn) const override;
    void deleteAllByVendas() override;
};
