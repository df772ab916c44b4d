/*
 * Carries one tab number together with the base fields it shares with other entities.
 */
#pragma once

#include "shared/dtos/base_dto_fields.h"
#include "shared/utils/uuid_generator.h"

// A configured tab number.
struct ComandaConfigDto {
    BaseDtoFields base;
    qint64 numero = 0;

    // A new record gets a fresh id here; the other constructor keeps the id already in base_.
    ComandaConfigDto() { base.id = UuidGenerator::v1(); }
    ComandaConfigDto(BaseDtoFields base_, qint64 numero_) : base(std::move(base_)), numero(numero_) {}
    bool operator==(const ComandaConfigDto&) const = default;
};
