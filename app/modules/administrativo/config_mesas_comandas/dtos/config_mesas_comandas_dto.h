#pragma once

#include "shared/dtos/base_dto_fields.h"

enum class EnumTipoAtendimentoConfig { mesas = 0, comandas = 1 };

// The tables-and-tabs settings row, as far as the table or tab field reads it; the settings
// module completes it.
struct ConfigMesasComandasDto {
    BaseDtoFields base;
    bool habilitado = false;
    EnumTipoAtendimentoConfig tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
};
