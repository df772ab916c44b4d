/*
 * Holds the PIX settings as plain data that compares field by field, with helpers that turn a
 * stored number into a key type and a key type into its label.
 */
#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The kind of PIX key; the value is what config_pix.tipo_chave holds.
enum class EnumTipoChave : int { cpfOuCnpj = 0, telefone = 1, email = 2, outro = 3 };

namespace TipoChave {
inline std::optional<EnumTipoChave> getByValue(std::optional<qint64> value)
{
    // The range is checked before the cast: 3 gives outro, while 4, -1 and null give nullopt.
    if (value && *value >= 0 && *value <= 3) return static_cast<EnumTipoChave>(*value);
    return std::nullopt;
}
inline QString descricao(EnumTipoChave t)
{
    switch (t) {
    case EnumTipoChave::cpfOuCnpj: return QStringLiteral("CPF/CNPJ");
    case EnumTipoChave::telefone: return QStringLiteral("Telefone");
    case EnumTipoChave::email: return QStringLiteral("E-mail");
    case EnumTipoChave::outro: break;
    }
    return QStringLiteral("Outro");
}
}  // namespace TipoChave

// The PIX settings row (config_pix).
struct PixConfigDto {
    BaseDtoFields base;
    EnumTipoChave tipoChave = EnumTipoChave::cpfOuCnpj;
    bool caixaHabilitado = false;
    bool catalogoHabilitado = false;
    // While this is null the sale skips the static code, even with caixaHabilitado on.
    std::optional<QString> chavePix;
    std::optional<QString> cidade;
    std::optional<QString> titularConta;
    std::optional<QString> descricao;
    bool operator==(const PixConfigDto&) const = default;
};
