#pragma once

#include "shared/sqflite/table_schema.h"

// Units of measure, seeded with the eight usual units; names unique, units in use kept.
const schema::Table& prodUnidadeTable();
void createProdUnidadeTriggers(Batch& batch);
