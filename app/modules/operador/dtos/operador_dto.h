#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The stored number is the position; the triggers count administrators by funcao = 0.
enum class EnumFuncaoOperador { admin = 0, caixa = 1, atendente = 2 };

// "Administrador", "Caixa", "Atendente".
QString descricaoFuncaoOperador(EnumFuncaoOperador funcao);
// The role with that stored number, or none.
std::optional<EnumFuncaoOperador> funcaoOperadorByValue(std::optional<qint64> value);

// An operator: who is logged in and the role that decides the rights. `senha` is the plain
// password while in memory only; the table holds it encrypted.
struct OperadorDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
    QString login;
    QString senha;
    EnumFuncaoOperador funcao = EnumFuncaoOperador::atendente;
    double comissaoPercentual = 0.0;
    // Set by the operator list on the logged-in operator's row; never stored or sent.
    bool logado = false;
    bool operator==(const OperadorDto&) const = default;
};
