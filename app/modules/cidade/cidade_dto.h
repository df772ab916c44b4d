#pragma once

#include <optional>

#include <QMetaType>

#include "shared/dtos/base_dto_fields.h"

// A Brazilian municipality: name, state and the 7-digit IBGE code.
struct CidadeDto {
    BaseDtoFields base;
    std::optional<int> codigoCidade;
    std::optional<QString> descricao;
    std::optional<QString> siglaEstado;
};
