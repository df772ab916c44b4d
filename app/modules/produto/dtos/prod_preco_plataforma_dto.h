#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

#include "shared/dtos/base_dto_fields.h"

// The online platforms a product can have a price of its own on; stored as its number.
enum class EnumPlataformaVenda { catalogoOnline = 0, menuDigital = 1, iFood = 2 };

inline std::optional<EnumPlataformaVenda> plataformaVendaByValue(std::optional<qint64> value)
{
    if (value && *value >= 0 && *value <= 2) return static_cast<EnumPlataformaVenda>(*value);
    return std::nullopt;
}

inline QString descricaoPlataformaVenda(EnumPlataformaVenda p)
{
    switch (p) {
    case EnumPlataformaVenda::catalogoOnline: return QStringLiteral("Catálogo Online");
    case EnumPlataformaVenda::menuDigital: return QStringLiteral("Menu Digital");
    case EnumPlataformaVenda::iFood: return QStringLiteral("iFood");
    }
    return {};
}

// A product's own sale price on one platform.
struct ProdPrecoPlataformaDto {
    BaseDtoFields base;
    EnumPlataformaVenda plataformaVenda = EnumPlataformaVenda::catalogoOnline;
    double precoVenda = 0;
    std::optional<QString> idProduto;

    void setParentId(const std::optional<QString>& id) { idProduto = id; }
};
