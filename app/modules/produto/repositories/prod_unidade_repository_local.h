#pragma once

#include "modules/produto/dtos/prod_unidade_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<ProdUnidadeDto>;
extern template class EntityRepositoryLocal<ProdUnidadeDto>;
extern template class SingleTableRepositoryLocal<ProdUnidadeDto>;

// The units of measure, seeded with the eight usual ones. Names are unique and a unit in use
// stays (triggers); the record rules are checked here.
class ProdUnidadeRepositoryLocal : public SingleTableRepositoryLocal<ProdUnidadeDto> {
public:
    ProdUnidadeRepositoryLocal();
    ~ProdUnidadeRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("prod_unidade"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const ProdUnidadeDto& record) const override;
    ProdUnidadeDto fromMap(const Row& row) const override;
    void validate(const ProdUnidadeDto& record, bool sincronizacao) const override;

    // The first active unit whose trimmed, upper-cased name equals the text trimmed and
    // upper-cased.
    std::optional<ProdUnidadeDto> getByDescricaoNormalizada(const QString& descricao) const;
};
