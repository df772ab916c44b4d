#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// A card acquirer or payment institution; its CNPJ is kept as typed through the mask.
struct InstituicaoFinanceiraDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
    std::optional<QString> cnpj = std::nullopt;
    // The one the card data of a payment preselects.
    bool padrao = false;
};
