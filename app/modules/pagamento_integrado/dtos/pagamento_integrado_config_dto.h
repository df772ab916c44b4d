#pragma once

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// This installation towards the payment hub: the name the terminals' app shows and its serial.
struct PagamentoIntegradoConfigDto {
    BaseDtoFields base;
    QString nomeDispositivo;
    QString serialDispositivo;
};
