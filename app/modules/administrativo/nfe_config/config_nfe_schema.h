#pragma once

#include "shared/sqflite/table_schema.h"

// The NF-e/NFC-e settings row; no seed row, no triggers.
const schema::Table& configNfeTable();
