#pragma once

#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "shared/sqflite/bound_table.h"

// The printer settings of this device: one row, local to the device; no seed row, no triggers.
// Every column is written, so the defaults serve only rows the upgrades wrote.
const schema::Bound<ImpressoraConfigDto>& impressoraConfigBound();
const schema::Table& impressoraConfigTable();
