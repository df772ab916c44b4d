#pragma once

#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// The configured service fees, always listed by name.
class TaxaServicoRepositoryLocal : public SingleTableRepositoryLocal<TaxaServicoDto> {
public:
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
