#pragma once

#include "shared/sqflite/table_schema.h"

// Sold items, and the three triggers that move the products' stock as items are inserted,
// changed, cancelled, deleted and brought back.
const schema::Table& vendaItemTable();
void createVendaItemTriggers(Batch& batch);
