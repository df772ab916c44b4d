#pragma once

#include <QString>

#include "shared/dtos/base_dto_fields.h"

enum class EnumFuncaoOperador { admin = 0, caixa = 1, atendente = 2 };

// An operator, as far as the global state reads it; the operators module completes the record.
struct OperadorDto {
    BaseDtoFields base;
    QString login;
    EnumFuncaoOperador funcao = EnumFuncaoOperador::atendente;
    bool operator==(const OperadorDto&) const = default;
};
