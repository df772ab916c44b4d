#pragma once

#include "shared/sqflite/table_schema.h"

// The company row: one per database, no seed row, no triggers.
const schema::Table& dadosEmpresaTable();
