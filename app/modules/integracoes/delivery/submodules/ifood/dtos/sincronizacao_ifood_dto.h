#pragma once

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One catalogue row to push to the marketplace (table sincronizacao_ifood).
struct SincronizacaoIFoodDto {
    BaseDtoFields base;
    QString nomeEntidade;  // "produto", "prod_grupo", "prod_subgrupo"
    QString idEntidade;
};
