#pragma once

#include <optional>

#include <QString>

// The situation of a fiscal note as stored in "nota_fiscal"."situacao".
enum class EnumSituacaoNotaFiscal : int {
    naoEnviada = 0,
    autorizada = 1,
    denegada = 2,
    cancelada = 3,
    loteEmProcessamento = 4,
    indefinida = 9,
};

namespace SituacaoNotaFiscal {
QString descricao(EnumSituacaoNotaFiscal s);
QString toString(EnumSituacaoNotaFiscal s);
inline int valor(EnumSituacaoNotaFiscal s) { return static_cast<int>(s); }
std::optional<EnumSituacaoNotaFiscal> getByValue(std::optional<qint64> v);
}  // namespace SituacaoNotaFiscal
