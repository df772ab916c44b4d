#pragma once

#include <memory>

#include <QMetaType>
#include <QVariantMap>

#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/estoque_finalizacao/dtos/estoque_finalizacao_entrada_dto.h"

// How an entry page opens the cost management page mounted at "/gerencia_custo" and reads what
// it closes with.
namespace GerenciaCustoRota {
inline constexpr const char* kEntrada = "entrada";
inline QVariantMap argumentos(std::shared_ptr<EntradaStore> entrada)
{
    return {{QString::fromLatin1(kEntrada), QVariant::fromValue(std::move(entrada))}};
}
// The finalisation, or none when the page was left without finalising.
inline std::optional<EstoqueFinalizacaoEntradaDto> resultado(const QVariant& v)
{
    if (!v.canConvert<EstoqueFinalizacaoEntradaDto>() || v.isNull()) return std::nullopt;
    return v.value<EstoqueFinalizacaoEntradaDto>();
}
}  // namespace GerenciaCustoRota
