#pragma once

#include <memory>
#include <optional>

#include <QStringList>

#include "modules/produto/dtos/prod_complemento_dto.h"
#include "modules/produto/dtos/prod_grupo_dto.h"
#include "shared/repositories/child_table_repository_local.h"
#include "shared/repositories/parent_table_repository_local.h"

// Where a rule broken by an add-on group that is stored anyway (it comes from the centralised
// base, or a batch from it) is reported.
class IComplementoAnalytics {
public:
    virtual ~IComplementoAnalytics() = default;
    virtual void validaComplemento(const ProdComplementoDto& complemento, const QString& erro, const QString& stackTrace) = 0;
};

extern template class BaseRepositoryLocal<ProdComplementoItemDto>;
extern template class ChildTableRepositoryLocal<ProdComplementoItemDto, ProdComplementoDto>;

// The items of an add-on group, written with their group; the sale screen also saves one alone.
class ProdComplementoItemRepositoryLocal final
    : public ChildTableRepositoryLocal<ProdComplementoItemDto, ProdComplementoDto> {
public:
    ProdComplementoItemRepositoryLocal();
    ~ProdComplementoItemRepositoryLocal() override;
    const schema::Bound<ProdComplementoItemDto>* boundTable() const override;
    static void createTriggers(Batch& batch);
    std::vector<ProdComplementoItemDto>& getItens(ProdComplementoDto& complemento) const override
    {
        return complemento.itens.items();
    }
    QString getParentIdColumnName() const override { return QStringLiteral("id_prod_complemento"); }

    // An item of the add-on group queries, whose item columns carry their own names; an item
    // without a stored creation time reads as created now.
    ProdComplementoItemDto fromComplementoMap(const Row& row) const;

    std::optional<ProdComplementoItemDto> getById(const QString& id, bool deleted = false) const;
    std::vector<ProdComplementoItemDto> getAll(const QueryOptions& options = {},
                                               const std::function<bool(const ProdComplementoItemDto&)>& test = {}) const;
    // Deleted items included.
    std::vector<ProdComplementoItemDto> getAllByIdComplemento(const QString& idComplemento) const;

    // Updates a live stored item, else inserts it, in a transaction of its own.
    QString save(ProdComplementoItemDto& record, bool sincronizacao = false);
    void update(ProdComplementoItemDto& record, bool sincronizacao = false);

    // Every item's iFood id, or only those of the items of the listed add-on groups.
    void removerTodosIdIFood(const std::optional<QStringList>& idsComplementos = std::nullopt);
    void removerTodosIdIFoodInTransaction(const std::optional<QStringList>& idsComplementos, Transaction& txn);
    void updateIdIFood(const ProdComplementoItemDto& record);
};

extern template class BaseRepositoryLocal<ProdComplementoDto>;
extern template class EntityRepositoryLocal<ProdComplementoDto>;
extern template class ParentTableRepositoryLocal<ProdComplementoDto>;

// Add-on groups of the subgroups, each with its items, read in one joined query.
class ProdComplementoRepositoryLocal : public ParentTableRepositoryLocal<ProdComplementoDto> {
public:
    ~ProdComplementoRepositoryLocal() override;
    // Without a sink the reports go to the error collector.
    explicit ProdComplementoRepositoryLocal(std::shared_ptr<IComplementoAnalytics> analytics = nullptr);

    const schema::Bound<ProdComplementoDto>* boundTable() const override;
    static void createTriggers(Batch& batch);
    // Refuses the first broken rule, or, with `sincronizacao`, reports it and lets the write go on.
    void validate(const ProdComplementoDto& record, bool sincronizacao) const override;
    // The rules alone; throws the first one broken.
    static void validarRegras(const ProdComplementoDto& record);

    // The list query: `limit`/`offset` count add-on groups, never joined rows.
    std::vector<ProdComplementoDto> getAll(const QueryOptions& options = {},
                                           const std::function<bool(const ProdComplementoDto&)>& test = {}) const override;
    // The one group of `options.id` (none without an id), items by description.
    std::vector<ProdComplementoDto> getFull(const QueryOptions& options = {},
                                            const std::function<bool(const ProdComplementoDto&)>& test = {}) const override;
    std::vector<ProdComplementoDto> getByIdSubgrupo(const QString& idSubgrupo, bool deleted = false) const;
    // The subgroup's add-on groups into its record (none for a subgroup without id).
    void getComplementos(ProdSubgrupoDto& subgrupo) const;

    // The iFood ids of every group and item, or of the listed groups and their items only.
    void removerTodosIdIFood(const std::optional<QStringList>& idsComplementos = std::nullopt);
    void updateIdIFood(const ProdComplementoDto& record);

    ProdComplementoItemRepositoryLocal& itens() const { return *itens_; }

private:
    std::vector<ProdComplementoDto> consultar(const QString& sql, const QVariantList& args, Transaction* txn) const;

    std::shared_ptr<ProdComplementoItemRepositoryLocal> itens_;
    std::shared_ptr<IComplementoAnalytics> analytics_;
};
