#pragma once

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "shared/sqflite/bound_table.h"

// The receipt settings and the attendance-number counter of this terminal; a new database
// holds the default row.
const schema::Bound<ConfigComprovantesDto>& configComprovantesBound();
const schema::Table& configComprovantesTable();
