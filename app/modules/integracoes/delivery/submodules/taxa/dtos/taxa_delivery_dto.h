#pragma once

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// A named fixed delivery fee, such as one per neighbourhood.
struct TaxaDeliveryDto {
    BaseDtoFields base;
    QString nome;
    double valor = 0;
    bool operator==(const TaxaDeliveryDto&) const = default;
};
