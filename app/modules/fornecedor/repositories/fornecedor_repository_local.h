#pragma once

#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<FornecedorDto>;
extern template class EntityRepositoryLocal<FornecedorDto>;
extern template class SingleTableRepositoryLocal<FornecedorDto>;

class IFornecedorRepositoryLocal : public SingleTableRepositoryLocal<FornecedorDto> {
public:
    // The first live supplier whose stored CPF/CNPJ is exactly this text.
    virtual std::optional<FornecedorDto> getByCpfCnpj(const QString& cpfCnpj) const = 0;
};

// Suppliers read with their city in one query, oldest first. A city that is gone (deleted or
// missing) leaves the address without a city.
class FornecedorRepositoryLocal final : public IFornecedorRepositoryLocal {
public:
    FornecedorRepositoryLocal();
    ~FornecedorRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("fornecedor"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const FornecedorDto& record) const override;
    FornecedorDto fromMap(const Row& row) const override;
    void validate(const FornecedorDto& record, bool sincronizacao) const override;
    std::vector<FornecedorDto> getFull(const QueryOptions& options = {},
                                       const std::function<bool(const FornecedorDto&)>& test = {}) const override;
    std::optional<FornecedorDto> getByCpfCnpj(const QString& cpfCnpj) const override;
};
