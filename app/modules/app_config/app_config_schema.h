#pragma once

#include "modules/app_config/app_config_dto.h"
#include "shared/sqflite/bound_table.h"

// The settings tables: their columns bound to the records, with their seed rows.
namespace AppConfigSchema {

// The installation's settings row. The theme columns are written from the record but read
// together by the repository (all or none); the remembered password is stored encrypted.
const schema::Bound<AppConfigDto>& table();

}  // namespace AppConfigSchema

namespace AppConfigDefaultUfSchema {

// One row per state with its CPF/CNPJ limit.
const schema::Bound<AppConfigDefaultUfDto>& table();

}  // namespace AppConfigDefaultUfSchema
