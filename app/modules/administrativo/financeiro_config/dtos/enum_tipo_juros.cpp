/*
 * Converts interest types to and from their stored codes and display names, with values() as the
 * list that both lookup and combo box walk.
 */
#include "modules/administrativo/financeiro_config/dtos/enum_tipo_juros.h"

namespace TipoJuros {

std::optional<EnumTipoJuros> getByValue(std::optional<int> value)
{
    if (!value) return std::nullopt;
    // Code 1 gives composto, while 2 matches nothing and gives none. A new type must be added to
    // values() to be found here.
    for (EnumTipoJuros t : values())
        if (static_cast<int>(t) == *value) return t;
    return std::nullopt;
}

int value(EnumTipoJuros tipo) { return static_cast<int>(tipo); }

QString descricao(EnumTipoJuros tipo)
{
    return tipo == EnumTipoJuros::composto ? QStringLiteral("Composto") : QStringLiteral("Simples");
}

const std::vector<EnumTipoJuros>& values()
{
    static const std::vector<EnumTipoJuros> all{EnumTipoJuros::simples, EnumTipoJuros::composto};
    return all;
}

}  // namespace TipoJuros
