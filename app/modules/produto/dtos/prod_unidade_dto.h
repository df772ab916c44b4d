#pragma once

#include <optional>

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The measure a product is sold and stocked in, with the decimal places its quantities allow.
struct ProdUnidadeDto {
    BaseDtoFields base;
    std::optional<QString> descricao;
    std::optional<int> numeroCasasDecimais;  // 0 to 4
    std::optional<bool> pesadaNoCaixa;       // the quantity comes from the checkout scale

    // Units are told apart by their name alone.
    bool operator==(const ProdUnidadeDto& o) const { return descricao == o.descricao; }

    QString numeroCasasDecimaisDisplay() const
    {
        const int n = numeroCasasDecimais.value_or(0);
        if (n == 0) return QStringLiteral("Nenhuma casa decimal");
        if (n == 1) return QStringLiteral("Uma casa decimal");
        return QString::number(n) + QStringLiteral(" casas decimais");
    }
};

inline size_t qHash(const ProdUnidadeDto& u, size_t seed = 0) { return qHash(u.descricao.value_or(QString()), seed); }
