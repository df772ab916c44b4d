#include "shared/dtos/base_dto_fields.h"

#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/uuid_generator.h"

void BaseDtoFields::generateInitialFields()
{
    if (!id) id = UuidGenerator::v1();
    if (!dataHoraCriado) dataHoraCriado = QDateTime::currentDateTime();
}

void BaseDtoFields::changeDataHoraUltimaAlteracao()
{
    if (!BaseCentralizadaContext::ativada()) dataHoraUltimaAlteracao = QDateTime::currentDateTime();
}
