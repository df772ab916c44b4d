/*
 * Fills a record's identity and timestamps.
 */
#include "shared/dtos/base_dto_fields.h"

#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/uuid_generator.h"
#include "utilvano/utils/local_time.h"

void BaseDtoFields::generateInitialFields()
{
    // Values already present are kept, so calling this again changes neither id nor creation time.
    if (!id) id = UuidGenerator::v1();
    if (!dataHoraCriado) dataHoraCriado = LocalTime::now();
}

void BaseDtoFields::changeDataHoraUltimaAlteracao()
{
    if (!BaseCentralizadaContext::ativada()) dataHoraUltimaAlteracao = LocalTime::now();
}
