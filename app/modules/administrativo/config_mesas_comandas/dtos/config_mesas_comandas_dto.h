#pragma once

#include "shared/dtos/base_dto_fields.h"

enum class EnumTipoAtendimentoConfig { mesas = 0, comandas = 1 };

// The tables-and-tabs settings row: the fields the table or tab field and the global state read.
struct ConfigMesasComandasDto {
    BaseDtoFields base;
    bool habilitado = false;
    EnumTipoAtendimentoConfig tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
};
