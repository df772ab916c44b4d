#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

enum class EnumFuncaoOperador { admin = 0, caixa = 1, atendente = 2 };

// An operator: who is logged in and the role that decides the rights.
struct OperadorDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
    QString login;
    EnumFuncaoOperador funcao = EnumFuncaoOperador::atendente;
    bool operator==(const OperadorDto&) const = default;
};
Q_DECLARE_METATYPE(OperadorDto)
