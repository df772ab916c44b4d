#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/produto/dtos/prod_grupo_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The observable group and subgroup, as far as the product lookup reads them.
class ProdGrupoStore {
public:
    ProdGrupoStore() = default;
    ProdGrupoStore(const ProdGrupoStore&) = delete;
    ProdGrupoStore& operator=(const ProdGrupoStore&) = delete;

    BaseStoreFields base;
    Observable<std::optional<QString>> descricao;

    ProdGrupoDto toDto() const
    {
        ProdGrupoDto dto;
        dto.base = base.toBaseDtoFields();
        dto.descricao = descricao();
        return dto;
    }
};

class ProdSubgrupoStore {
public:
    ProdSubgrupoStore() = default;
    ProdSubgrupoStore(const ProdSubgrupoStore&) = delete;
    ProdSubgrupoStore& operator=(const ProdSubgrupoStore&) = delete;

    BaseStoreFields base;
    Observable<std::optional<QString>> descricao;
    std::optional<QString> idProdGrupo;

    ProdSubgrupoDto toDto() const
    {
        ProdSubgrupoDto dto;
        dto.base = base.toBaseDtoFields();
        dto.descricao = descricao();
        dto.idProdGrupo = idProdGrupo;
        return dto;
    }
};

struct ProdGrupoStoreFactory {
    static std::shared_ptr<ProdGrupoStore> fromDto(const ProdGrupoDto& dto)
    {
        auto store = std::make_shared<ProdGrupoStore>();
        store->base.fromBaseDtoFields(dto.base);
        store->descricao = dto.descricao;
        return store;
    }
};

struct ProdSubgrupoStoreFactory {
    static std::shared_ptr<ProdSubgrupoStore> fromDto(const ProdSubgrupoDto& dto)
    {
        auto store = std::make_shared<ProdSubgrupoStore>();
        store->base.fromBaseDtoFields(dto.base);
        store->descricao = dto.descricao;
        store->idProdGrupo = dto.idProdGrupo;
        return store;
    }
};
