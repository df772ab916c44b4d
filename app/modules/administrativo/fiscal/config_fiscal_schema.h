#pragma once

#include "shared/sqflite/table_schema.h"

// The default tax settings: one row, seeded with CSOSN 500 and PIS/COFINS 99.
const schema::Table& configFiscalTable();
void createConfigFiscalTriggers(Batch& batch);
