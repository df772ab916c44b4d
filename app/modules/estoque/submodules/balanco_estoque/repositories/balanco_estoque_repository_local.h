#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QMetaType>

#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "shared/repositories/parent_table_repository_local.h"

class ProdutoRepositoryLocal;

extern template class BaseRepositoryLocal<BalancoEstoqueItemDto>;
extern template class ChildTableRepositoryLocal<BalancoEstoqueItemDto, BalancoEstoqueDto>;

// The items of a count, written and soft-deleted with it.
class BalancoEstoqueItemRepositoryLocal final : public ChildTableRepositoryLocal<BalancoEstoqueItemDto, BalancoEstoqueDto> {
public:
    BalancoEstoqueItemRepositoryLocal();
    ~BalancoEstoqueItemRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("balanco_estoque_item"); }
    QString getParentIdColumnName() const override { return QStringLiteral("id_balanco_estoque"); }
    std::vector<BalancoEstoqueItemDto>& getItens(BalancoEstoqueDto& parent) const override { return parent.itens; }
    void create(Batch& batch) const override;
    ColumnValues toMap(const BalancoEstoqueItemDto& record) const override;
    // Columns under "balanco_estoque_item_<column>" first, as the count query names them.
    BalancoEstoqueItemDto fromMap(const Row& row) const override;
    // The counted quantity may be 0, never below.
    void validate(const BalancoEstoqueItemDto& record, bool sincronizacao) const override;
};

extern template class BaseRepositoryLocal<BalancoEstoqueDto>;
extern template class EntityRepositoryLocal<BalancoEstoqueDto>;
extern template class ParentTableRepositoryLocal<BalancoEstoqueDto>;

class IBalancoEstoqueRepositoryLocal : public ParentTableRepositoryLocal<BalancoEstoqueDto> {
public:
    // Live counts created in the period in the given states (none: every state), newest first;
    // with a product, each holding only that product's items.
    virtual std::vector<BalancoEstoqueDto> filtrar(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                   const std::optional<ProdutoDto>& produto,
                                                   const std::vector<EnumStatusBalancoEstoque>& status) const = 0;
};

// Stock counts with their items; reads bring the full product records (deleted ones included).
class BalancoEstoqueRepositoryLocal final : public IBalancoEstoqueRepositoryLocal {
public:
    // Product ids bound per query, far below SQLite's limit on bound values.
    static constexpr int kIdsPorConsulta = 500;
    static constexpr const char* kIdGrupoTodos = "00000000-0000-0000-0000-000000000000";

    BalancoEstoqueRepositoryLocal();
    ~BalancoEstoqueRepositoryLocal() override;

    QString getTableName() const override { return QStringLiteral("balanco_estoque"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const BalancoEstoqueDto& record) const override;
    BalancoEstoqueDto fromMap(const Row& row) const override;
    // Needs a live item (see the .cpp); drops the "todos" placeholder group before writing.
    void validate(const BalancoEstoqueDto& record, bool sincronizacao) const override;

    // `limit` and `offset` count counts, before the caller's `where`; without `deleted` a count
    // whose item rows are all deleted is not returned, one without any item row is.
    std::vector<BalancoEstoqueDto> getFull(const QueryOptions& options = {},
                                           const std::function<bool(const BalancoEstoqueDto&)>& test = {}) const override;
    std::vector<BalancoEstoqueDto> filtrar(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                           const std::optional<ProdutoDto>& produto,
                                           const std::vector<EnumStatusBalancoEstoque>& status) const override;

    // The groups that are written: the "todos" placeholder (that id, described "todos" in any
    // case) is left out.
    static std::vector<GrupoBalancoEstoqueDto> gruposGravados(const std::vector<GrupoBalancoEstoqueDto>& grupos);

private:
    // The products of `ids` by id, deleted ones included.
    QHash<QString, std::shared_ptr<const ProdutoDto>> carregarProdutos(const QStringList& ids, Transaction* txn) const;

    std::shared_ptr<BalancoEstoqueItemRepositoryLocal> itens_;
    std::shared_ptr<ProdutoRepositoryLocal> produtos_;
};
