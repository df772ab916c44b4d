#pragma once

#include <memory>
#include <vector>

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

class ProdutoStore;
struct ProdGrupoDto;

// One counted product of the count being edited.
class BalancoEstoqueItemStore {
public:
    // A `base` that carries a deletion time marks the item deleted at once.
    BalancoEstoqueItemStore(BaseStoreFields base, double estoqueAnterior, QString idBalancoEstoque,
                            std::shared_ptr<ProdutoStore> produto, double qtdEstoque);
    ~BalancoEstoqueItemStore();
    BalancoEstoqueItemStore(const BalancoEstoqueItemStore&) = delete;
    BalancoEstoqueItemStore& operator=(const BalancoEstoqueItemStore&) = delete;

    BaseStoreFields base;
    Observable<QString> idBalancoEstoque;
    Observable<std::shared_ptr<ProdutoStore>> produto;
    Observable<double> qtdEstoque;
    // Set by the constructor only.
    const double estoqueAnterior;

    // Counted minus the stock before, unrounded: below 0 a loss, above 0 a surplus.
    Computed<double> quebraEstoque;
    bool isDeleted() const { return isDeleted_(); }
    QString idProduto() const;

    double setQtdEstoque(double v);
    // Marks it deleted; stamps the deletion time when it has none.
    void delete_();

    BalancoEstoqueItemDto toDto() const;
    std::shared_ptr<BalancoEstoqueItemStore> clone() const;

private:
    Observable<bool> isDeleted_{false};
};

class GrupoBalancoEstoqueStore {
public:
    GrupoBalancoEstoqueStore(QString id, QString descricao, bool selecionado) : id(std::move(id)), descricao(std::move(descricao)), selecionado(selecionado) {}
    GrupoBalancoEstoqueStore(const GrupoBalancoEstoqueStore&) = delete;
    GrupoBalancoEstoqueStore& operator=(const GrupoBalancoEstoqueStore&) = delete;

    Observable<QString> id;
    Observable<QString> descricao;
    Observable<bool> selecionado;

    GrupoBalancoEstoqueDto toDto() const { return {id.peek(), descricao.peek()}; }
    // Only the id, the description and no subgroups: what the group choice page needs.
    ProdGrupoDto toProdGrupoDto() const;
    std::shared_ptr<GrupoBalancoEstoqueStore> clone() const
    {
        return std::make_shared<GrupoBalancoEstoqueStore>(id.peek(), descricao.peek(), selecionado.peek());
    }
};

// The count being edited, with the figures its screens show.
class BalancoEstoqueStore {
public:
    using Item = std::shared_ptr<BalancoEstoqueItemStore>;
    using Grupo = std::shared_ptr<GrupoBalancoEstoqueStore>;

    BalancoEstoqueStore(BaseStoreFields base, std::vector<Grupo> grupos, std::vector<Item> itens, EnumStatusBalancoEstoque status);
    ~BalancoEstoqueStore();
    BalancoEstoqueStore(const BalancoEstoqueStore&) = delete;
    BalancoEstoqueStore& operator=(const BalancoEstoqueStore&) = delete;

    BaseStoreFields base;
    Observable<EnumStatusBalancoEstoque> status;
    // Entry order, items marked deleted included.
    ObservableList<Item> itens;
    // Empty: every group.
    ObservableList<Grupo> grupos;

    // "Todos os grupos selecionados" without groups, else the selected ones' descriptions.
    Computed<QString> gruposDisplay;
    // Live items merged per product (the first item's stock before); losses from the largest,
    // then surpluses from the largest, then the rest. Copies: editing them changes no item.
    Computed<std::vector<Item>> itensAgrupados;

    // The creation time, or now while never saved.
    QDateTime dataCriacao() const;

    BalancoEstoqueDto toDto() const;
    std::shared_ptr<BalancoEstoqueStore> clone() const;
    // This store takes the record's fields, items and groups in place.
    void atualizarInstanciaByDto(const BalancoEstoqueDto& dto);

    // The order of itensAgrupados: true when a goes before b.
    static bool antes(double a, double b);
};

struct BalancoEstoqueItemStoreFactory {
    static std::shared_ptr<BalancoEstoqueItemStore> fromDto(const BalancoEstoqueItemDto& dto);
};

struct GrupoBalancoEstoqueStoreFactory {
    // Selected.
    static std::shared_ptr<GrupoBalancoEstoqueStore> fromDto(const GrupoBalancoEstoqueDto& dto);
};

struct BalancoEstoqueStoreFactory {
    // New id, no times, no groups, no items, pending.
    static std::shared_ptr<BalancoEstoqueStore> novo();
    static std::shared_ptr<BalancoEstoqueStore> fromDto(const BalancoEstoqueDto& dto);
};
