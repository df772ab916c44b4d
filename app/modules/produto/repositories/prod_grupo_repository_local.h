#pragma once

#include <memory>

#include "modules/produto/dtos/prod_grupo_dto.h"
#include "shared/repositories/child_table_repository_local.h"
#include "shared/repositories/parent_table_repository_local.h"

extern template class BaseRepositoryLocal<ProdSubgrupoDto>;
extern template class ChildTableRepositoryLocal<ProdSubgrupoDto, ProdGrupoDto>;

// The subgroups of a group, written and read with it.
class ProdSubgrupoRepositoryLocal final : public ChildTableRepositoryLocal<ProdSubgrupoDto, ProdGrupoDto> {
public:
    ProdSubgrupoRepositoryLocal();
    ~ProdSubgrupoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("prod_subgrupo"); }
    void create(Batch& batch) const override;
    std::vector<ProdSubgrupoDto>& getItens(ProdGrupoDto& grupo) const override { return grupo.prodSubgrupos.items(); }
    QString getParentIdColumnName() const override { return QStringLiteral("id_prod_grupo"); }
    QString childrenOrderBy() const override { return QStringLiteral("data_hora_criado"); }
    ColumnValues toMap(const ProdSubgrupoDto& record) const override;
    ProdSubgrupoDto fromMap(const Row& row) const override;
    void validate(const ProdSubgrupoDto& record, bool sincronizacao) const override;
    // The seven iFood ids of every row, deleted ones included.
    void removerTodosIdIFood(Transaction& txn);
};

extern template class BaseRepositoryLocal<ProdGrupoDto>;
extern template class EntityRepositoryLocal<ProdGrupoDto>;
extern template class ParentTableRepositoryLocal<ProdGrupoDto>;

// Product groups with their subgroups, saved in one transaction. Unique names and the in-use
// guards are the tables' triggers.
class ProdGrupoRepositoryLocal : public ParentTableRepositoryLocal<ProdGrupoDto> {
public:
    ~ProdGrupoRepositoryLocal() override;
    ProdGrupoRepositoryLocal();
    QString getTableName() const override { return QStringLiteral("prod_grupo"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ProdGrupoDto& record) const override;
    ProdGrupoDto fromMap(const Row& row) const override;
    void validate(const ProdGrupoDto& record, bool sincronizacao) const override;
    // One grouped query: each group's subgroups travel as joined texts split per row. Without
    // `deleted`, only live subgroups are joined and a group whose subgroups are all deleted is
    // left out; `where` may name the columns of both tables.
    std::vector<ProdGrupoDto> getFull(const QueryOptions& options = {},
                                      const std::function<bool(const ProdGrupoDto&)>& test = {}) const override;

    // Every group's iFood id and every subgroup's seven, deleted rows included.
    void removerTodosIdIFood();
    void updateIdIFood(const ProdGrupoDto& record);

    // Joins the subgroup fields in the grouped query; a subgroup typed here may not contain it.
    static const QString& separador();
};
