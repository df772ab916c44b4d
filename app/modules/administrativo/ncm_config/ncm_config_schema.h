#pragma once

#include "modules/administrativo/ncm_config/ncm_config_dto.h"
#include "shared/sqflite/bound_table.h"

// The ncm_config table: its columns bound to NcmConfigDto.
namespace NcmConfigSchema {

const schema::Bound<NcmConfigDto>& table();

}  // namespace NcmConfigSchema
