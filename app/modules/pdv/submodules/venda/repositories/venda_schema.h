#pragma once

#include "shared/sqflite/table_schema.h"

// The sale table with its two indexes, and its seven triggers: a deleted sale takes its items,
// payments and settlements with it; finished sales of this device need an open cash register;
// the attendance number advances.
const schema::Table& vendaTable();
void createVendaTriggers(Batch& batch);
