#pragma once

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "shared/sqflite/bound_table.h"

// The NF-e/NFC-e settings row; no seed row, no triggers.
namespace NfeConfigSchema {
// The columns bound to NfeConfigDto. The certificate columns are only written here: whether a
// row holds a certificate at all is decided on the whole row (NfeConfigRepositoryLocal).
const schema::Bound<NfeConfigDto>& table();
}  // namespace NfeConfigSchema

const schema::Table& configNfeTable();
