#pragma once

#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<TaxaServicoDto>;
extern template class EntityRepositoryLocal<TaxaServicoDto>;
extern template class SingleTableRepositoryLocal<TaxaServicoDto>;

// The configured service fees, always listed by name.
class TaxaServicoRepositoryLocal : public SingleTableRepositoryLocal<TaxaServicoDto> {
public:
    TaxaServicoRepositoryLocal();
    ~TaxaServicoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("taxa_servico"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const TaxaServicoDto& record) const override;
    // A kind that is neither percentage nor amount fails the read (and so the whole list).
    TaxaServicoDto fromMap(const Row& row) const override;
    void validate(const TaxaServicoDto& record, bool sincronizacao) const override;
    std::vector<TaxaServicoDto> getFull(const QueryOptions& options = {},
                                        const std::function<bool(const TaxaServicoDto&)>& test = {}) const override;
    // The first fee, by name, whose name is exactly `nome`; `deleted` counts deleted rows too.
    std::optional<TaxaServicoDto> getByDescription(const QString& nome, bool deleted = false) const;
};
using ITaxaServicoRepositoryLocal = TaxaServicoRepositoryLocal;
