#pragma once

#include "modules/cidade/cidade_dto.h"
#include "shared/sqflite/bound_table.h"

// The cidade table: its columns bound to CidadeDto.
namespace CidadeSchema {

const schema::Bound<CidadeDto>& table();

}  // namespace CidadeSchema
