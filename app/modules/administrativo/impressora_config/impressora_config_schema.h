#pragma once

#include "shared/sqflite/table_schema.h"

// The printer settings of this device: one row, local to the device; no seed row, no triggers.
const schema::Table& impressoraConfigTable();
