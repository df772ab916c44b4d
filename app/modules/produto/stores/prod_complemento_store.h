/*
 * Holds add-on groups and their items as observable form state and converts them to and from their
 * DTOs. The factories build the stores with fromDto, the form changes them through their fields,
 * and toDto builds a fresh DTO, the group calling toDto on its items in turn. The selection ticks
 * live in the stores alone: neither conversion carries them.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "modules/produto/dtos/prod_complemento_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// One add-on item as the forms edit it.
class ProdComplementoItemStore {
public:
    // fromDto fills this with designated initialisers, which must follow the declaration order
    // here, so a field moved in one place has to move in the other. A field left out stays null.
    struct Campos {
        std::optional<BaseStoreFields> base = std::nullopt;
        std::optional<QString> descricao = std::nullopt;
        std::optional<QString> idComplemento = std::nullopt;
        std::optional<QString> idProdComplementoItemIFood = std::nullopt;
        std::optional<double> preco = std::nullopt;
    };
    // A null base becomes a default BaseStoreFields.
    explicit ProdComplementoItemStore(Campos c)
        : base(c.base.value_or(BaseStoreFields())), idComplemento(std::move(c.idComplemento)), descricao(std::move(c.descricao)),
          preco(c.preco), idProdComplementoItemIFood(std::move(c.idProdComplementoItemIFood))
    {
    }
    ProdComplementoItemStore(const ProdComplementoItemStore&) = delete;
    ProdComplementoItemStore& operator=(const ProdComplementoItemStore&) = delete;

    BaseStoreFields base;
    std::optional<QString> idComplemento;
    Observable<bool> selecionado{false};
    Observable<std::optional<QString>> descricao;
    // Null while no price is set. After toDto and fromDto such a price comes back as 0, so the
    // difference between unset and free lasts only as long as this store.
    Observable<std::optional<double>> preco;
    Observable<std::optional<QString>> idProdComplementoItemIFood;

    // A price never set is stored as 0.
    ProdComplementoItemDto toDto() const
    {
        ProdComplementoItemDto dto;
        dto.base = base.toBaseDtoFields();
        dto.idComplemento = idComplemento;
        dto.descricao = descricao.peek();
        dto.preco = preco.peek().value_or(0);
        dto.idProdComplementoItemIFood = idProdComplementoItemIFood.peek();
        return dto;
    }
};

struct ComplementoItemStoreFactory {
    static std::shared_ptr<ProdComplementoItemStore> fromDto(const ProdComplementoItemDto& dto)
    {
        BaseStoreFields base;
        base.fromBaseDtoFields(dto.base);
        return std::make_shared<ProdComplementoItemStore>(ProdComplementoItemStore::Campos{
            .base = base,
            .descricao = dto.descricao,
            .idComplemento = dto.idComplemento,
            .idProdComplementoItemIFood = dto.idProdComplementoItemIFood,
            .preco = dto.preco,
        });
    }
};

// One add-on group with its items (removed ones included) as the forms edit it.
class ProdComplementoStore {
public:
    ProdComplementoStore() = default;
    ProdComplementoStore(const ProdComplementoStore&) = delete;
    ProdComplementoStore& operator=(const ProdComplementoStore&) = delete;

    BaseStoreFields base;
    std::optional<QString> idProdSubgrupo;
    Observable<bool> selecionado{false};
    Observable<std::optional<QString>> nome;
    Observable<double> limiteMinimo{0};
    Observable<double> limiteMaximo{0};
    Observable<std::optional<QString>> idProdComplementoIFood;
    Observable<EnumTipoComplemento> tipoComplemento{EnumTipoComplemento::outro};
    ObservableList<std::shared_ptr<ProdComplementoItemStore>> itens;
    // fromDto leaves this list empty and toDto does not read it: the record's items come from
    // itens alone, so an item put here must also be in itens to be saved.
    ObservableList<std::shared_ptr<ProdComplementoItemStore>> itensAtivos;

    // Limits of 0 and 1 give false, 2 gives true.
    bool ativaLimiteMinimo() const { return limiteMinimo() > 1; }
    bool ativaLimiteMaximo() const { return limiteMaximo() > 1; }
    bool setSelecionado(bool v)
    {
        selecionado = v;
        return v;
    }
    EnumTipoComplemento setTipoComplemento(EnumTipoComplemento v)
    {
        tipoComplemento = v;
        return v;
    }

    // Items are written in list order with no filter, so removed ones stay in the record along
    // with their base fields.
    ProdComplementoDto toDto() const
    {
        ProdComplementoDto dto;
        dto.base = base.toBaseDtoFields();
        dto.idProdSubgrupo = idProdSubgrupo;
        dto.nome = nome.peek();
        dto.limiteMinimo = limiteMinimo.peek();
        dto.limiteMaximo = limiteMaximo.peek();
        dto.idProdComplementoIFood = idProdComplementoIFood.peek();
        for (const auto& i : itens.items()) dto.itens.append(i->toDto());
        dto.tipoComplemento = tipoComplemento.peek();
        return dto;
    }
};

struct ComplementoStoreFactory {
    static std::shared_ptr<ProdComplementoStore> fromDto(const ProdComplementoDto& dto)
    {
        auto s = std::make_shared<ProdComplementoStore>();
        s->base.fromBaseDtoFields(dto.base);
        s->idProdSubgrupo = dto.idProdSubgrupo;
        s->nome = dto.nome;
        s->limiteMinimo = dto.limiteMinimo;
        s->limiteMaximo = dto.limiteMaximo;
        s->tipoComplemento = dto.tipoComplemento;
        s->idProdComplementoIFood = dto.idProdComplementoIFood;
        // The items are gathered first and set once, so itens goes from empty to complete in a
        // single change.
        std::vector<std::shared_ptr<ProdComplementoItemStore>> itens;
        // Each item keeps the idComplemento of its own DTO; it is not compared with the group's
        // id.
        for (const ProdComplementoItemDto& i : dto.itens) itens.push_back(ComplementoItemStoreFactory::fromDto(i));
        s->itens.set(std::move(itens));
        return s;
    }
};
