#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// A product group, as far as the group lookup reads it; the product module completes it.
struct ProdGrupoDto {
    BaseDtoFields base;
    std::optional<QString> descricao = std::nullopt;
};
Q_DECLARE_METATYPE(ProdGrupoDto)

// A subgroup of one group (table prod_subgrupo, column id_prod_grupo).
struct ProdSubgrupoDto {
    BaseDtoFields base;
    std::optional<QString> descricao = std::nullopt;
    std::optional<QString> idProdGrupo = std::nullopt;
};
Q_DECLARE_METATYPE(ProdSubgrupoDto)
