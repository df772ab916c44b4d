#pragma once

#include "shared/dtos/base_dto_fields.h"

// What belongs to this installation rather than to the company; never sent to the centralised base.
struct ConfigDispositivoDto {
    BaseDtoFields base;
    bool manterTelaSempreAtiva = false;
};
