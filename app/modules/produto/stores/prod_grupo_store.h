/*
 * Holds product groups and subgroups as observable form state and converts them to and from their
 * DTOs. A group keeps its subgroup stores in subgruposOriginal, and a removal only marks a
 * subgroup: subgrupos() filters the marked ones out, while toDto writes them too so that the
 * removal reaches the record. fromDto restores the mark, so a group loaded again shows the same
 * live subgroups.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "modules/produto/dtos/prod_grupo_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The observable subgroup of one group.
class ProdSubgrupoStore {
public:
    ProdSubgrupoStore() = default;
    ProdSubgrupoStore(const ProdSubgrupoStore&) = delete;
    ProdSubgrupoStore& operator=(const ProdSubgrupoStore&) = delete;

    // toDto takes the deletion time from here, so setting the observable dataHoraDeletado alone
    // would not save a removal.
    BaseStoreFields base;
    Observable<std::optional<QString>> descricao;
    // Null in a store made by novo(). ValoresBaseProduto::aplicarGrupo compares it with the
    // group's id to decide whether the subgroup still fits.
    std::optional<QString> idProdGrupo;
    // Mirrors base.dataHoraDeletado so that lists of live subgroups follow a removal.
    Observable<std::optional<QDateTime>> dataHoraDeletado;
    // Kept as read, for the save of the group.
    std::optional<QString> idSubgrupoIFood;
    // Like the ids below, carried unchanged from fromDto to toDto; an id left out of either would
    // be lost on the next save.
    std::optional<QString> idItemPizzaIFood;
    std::optional<QString> idItemProductPizzaIFood;
    std::optional<QString> idGrupoOpcoesTamanhosPizzaIFood;
    std::optional<QString> idGrupoOpcoesMassasPizzaIFood;
    std::optional<QString> idGrupoOpcoesBordasPizzaIFood;
    std::optional<QString> idGrupoOpcoesSaboresPizzaIFood;

    void setDescricao(const std::optional<QString>& v) { descricao = v; }
    // Writes both copies, since subgrupos() filters by the observable and toDto saves the one in
    // base. Null makes the subgroup live again.
    void setDataHoraDeletado(const std::optional<QDateTime>& v)
    {
        base.dataHoraDeletado = v;
        dataHoraDeletado = v;
    }

    ProdSubgrupoDto toDto() const
    {
        ProdSubgrupoDto dto;
        dto.base = base.toBaseDtoFields();
        dto.descricao = descricao.peek();
        dto.idProdGrupo = idProdGrupo;
        dto.idSubgrupoIFood = idSubgrupoIFood;
        dto.idItemPizzaIFood = idItemPizzaIFood;
        dto.idItemProductPizzaIFood = idItemProductPizzaIFood;
        dto.idGrupoOpcoesTamanhosPizzaIFood = idGrupoOpcoesTamanhosPizzaIFood;
        dto.idGrupoOpcoesMassasPizzaIFood = idGrupoOpcoesMassasPizzaIFood;
        dto.idGrupoOpcoesBordasPizzaIFood = idGrupoOpcoesBordasPizzaIFood;
        dto.idGrupoOpcoesSaboresPizzaIFood = idGrupoOpcoesSaboresPizzaIFood;
        return dto;
    }
};

// The observable group with every subgroup store it holds, removed ones included.
class ProdGrupoStore {
public:
    ProdGrupoStore() = default;
    ProdGrupoStore(const ProdGrupoStore&) = delete;
    ProdGrupoStore& operator=(const ProdGrupoStore&) = delete;

    BaseStoreFields base;
    Observable<std::optional<QString>> descricao;
    std::optional<QString> idProdGrupoIFood;
    ObservableList<std::shared_ptr<ProdSubgrupoStore>> subgruposOriginal;

    // The subgroups not marked deleted, in list order.
    std::vector<std::shared_ptr<ProdSubgrupoStore>> subgrupos() const
    {
        // The vector is built anew on each call but shares the stores, so editing a subgroup taken
        // from it edits the group's own.
        std::vector<std::shared_ptr<ProdSubgrupoStore>> vivos;
        for (const auto& s : subgruposOriginal.items())
            if (!s->dataHoraDeletado()) vivos.push_back(s);
        return vivos;
    }
    void setDescricao(const std::optional<QString>& v) { descricao = v; }
    // The one live subgroup's name, or the live names joined by ", ".
    QString prodSubgruposDisplay() const
    {
        // A live subgroup without a name still takes a place: "A", null and "B" give "A, , B".
        // With no live subgroup the text is empty.
        QStringList nomes;
        for (const auto& s : subgrupos()) nomes << s->descricao().value_or(QString());
        return nomes.join(QStringLiteral(", "));
    }

    // The group with all its subgroups, deleted ones included.
    ProdGrupoDto toDto() const
    {
        ProdGrupoDto dto;
        dto.base = base.toBaseDtoFields();
        dto.descricao = descricao.peek();
        dto.idProdGrupoIFood = idProdGrupoIFood;
        // The group's id is not copied into the subgroups: one made by novo() goes out with a null
        // idProdGrupo unless it was set.
        for (const auto& s : subgruposOriginal.items()) dto.prodSubgrupos.append(s->toDto());
        return dto;
    }
};

struct ProdSubgrupoStoreFactory {
    static std::shared_ptr<ProdSubgrupoStore> novo() { return std::make_shared<ProdSubgrupoStore>(); }
    static std::shared_ptr<ProdSubgrupoStore> fromDto(const ProdSubgrupoDto& dto)
    {
        auto store = std::make_shared<ProdSubgrupoStore>();
        store->base.fromBaseDtoFields(dto.base);
        store->descricao = dto.descricao;
        store->idProdGrupo = dto.idProdGrupo;
        // base already holds this time, but subgrupos() looks at the observable; without the copy
        // a removed subgroup would be listed as live.
        store->dataHoraDeletado = dto.base.dataHoraDeletado;
        store->idSubgrupoIFood = dto.idSubgrupoIFood;
        store->idItemPizzaIFood = dto.idItemPizzaIFood;
        store->idItemProductPizzaIFood = dto.idItemProductPizzaIFood;
        store->idGrupoOpcoesTamanhosPizzaIFood = dto.idGrupoOpcoesTamanhosPizzaIFood;
        store->idGrupoOpcoesMassasPizzaIFood = dto.idGrupoOpcoesMassasPizzaIFood;
        store->idGrupoOpcoesBordasPizzaIFood = dto.idGrupoOpcoesBordasPizzaIFood;
        store->idGrupoOpcoesSaboresPizzaIFood = dto.idGrupoOpcoesSaboresPizzaIFood;
        return store;
    }
};

struct ProdGrupoStoreFactory {
    static std::shared_ptr<ProdGrupoStore> novo() { return std::make_shared<ProdGrupoStore>(); }
    static std::shared_ptr<ProdGrupoStore> fromDto(const ProdGrupoDto& dto)
    {
        auto store = std::make_shared<ProdGrupoStore>();
        store->base.fromBaseDtoFields(dto.base);
        store->descricao = dto.descricao;
        store->idProdGrupoIFood = dto.idProdGrupoIFood;
        std::vector<std::shared_ptr<ProdSubgrupoStore>> subgrupos;
        for (const ProdSubgrupoDto& s : dto.prodSubgrupos) subgrupos.push_back(ProdSubgrupoStoreFactory::fromDto(s));
        // Set in one go, in the DTO's order and with removed subgroups included.
        store->subgruposOriginal.set(std::move(subgrupos));
        return store;
    }
};
