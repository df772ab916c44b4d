#pragma once

#include "shared/dtos/base_dto_fields.h"
#include "shared/utils/uuid_generator.h"

// A configured table number; `versao` is the lock the devices of a company share.
struct MesaConfigDto {
    BaseDtoFields base;
    qint64 numero = 0;
    bool bloqueada = false;
    qint64 versao = 1;

    MesaConfigDto() { base.id = UuidGenerator::v1(); }
    MesaConfigDto(BaseDtoFields base_, qint64 numero_, bool bloqueada_, qint64 versao_)
        : base(std::move(base_)), numero(numero_), bloqueada(bloqueada_), versao(versao_) {}
    bool operator==(const MesaConfigDto&) const = default;
};
