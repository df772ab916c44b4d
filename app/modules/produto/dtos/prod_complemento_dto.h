#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

#include "shared/dtos/base_dto_fields.h"
#include "shared/dtos/shared_ref.h"

// The type of an add-on group: ordinary, or a pizza's dough or crust choice.
enum class EnumTipoComplemento { outro = 1, massa = 2, borda = 3 };

inline std::optional<EnumTipoComplemento> tipoComplementoByValue(std::optional<qint64> value)
{
    if (value && *value >= 1 && *value <= 3) return static_cast<EnumTipoComplemento>(*value);
    return std::nullopt;
}

inline QString descricaoTipoComplemento(EnumTipoComplemento tipo)
{
    switch (tipo) {
    case EnumTipoComplemento::outro: return QStringLiteral("Outro");
    case EnumTipoComplemento::massa: return QStringLiteral("Massa");
    case EnumTipoComplemento::borda: return QStringLiteral("Borda");
    }
    return {};
}

// One choice of an add-on group.
struct ProdComplementoItemDto {
    BaseDtoFields base;
    std::optional<QString> idComplemento;
    std::optional<QString> descricao;
    double preco = 0;  // added per unit of the sale item
    std::optional<QString> idProdComplementoItemIFood;

    void setParentId(const std::optional<QString>& id) { idComplemento = id; }
};

// An add-on group of a subgroup.
struct ProdComplementoDto {
    BaseDtoFields base;
    std::optional<QString> idProdSubgrupo;
    std::optional<QString> nome;
    double limiteMinimo = 0;  // 0: optional
    double limiteMaximo = 0;  // 0 or less: no maximum
    SharedList<ProdComplementoItemDto> itens;
    EnumTipoComplemento tipoComplemento = EnumTipoComplemento::outro;
    std::optional<QString> idProdComplementoIFood;
};
