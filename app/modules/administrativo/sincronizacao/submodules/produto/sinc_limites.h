#pragma once

// Range checks of the numbers these contracts read; only the contracts' sources include this.

#include <optional>

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "shared/utils/numero_externo.h"

namespace sinc {

// A number read from outside stays inside the range of its field.
inline double noLimite(const Leitor& in, const char* chave, double v, double maximo = NumeroExterno::kValorMaximo)
{
    if (!NumeroExterno::dentroDoLimite(v, maximo)) in.falha(chave, QStringLiteral("número fora do intervalo"));
    return v;
}
inline std::optional<double> noLimite(const Leitor& in, const char* chave, std::optional<double> v,
                                      double maximo = NumeroExterno::kValorMaximo)
{
    if (v) noLimite(in, chave, *v, maximo);
    return v;
}
inline std::optional<int> inteiroEntre(const Leitor& in, const char* chave, int minimo, int maximo)
{
    const std::optional<int> v = in.int32(chave);
    if (v && (*v < minimo || *v > maximo)) in.falha(chave, QStringLiteral("número fora do intervalo"));
    return v;
}

}  // namespace sinc
