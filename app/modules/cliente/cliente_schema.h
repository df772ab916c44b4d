#pragma once

#include "shared/sqflite/table_schema.h"

// Customers: the table and the two uniqueness guards (name + CPF, name + CNPJ, state
// registration), which stand aside while the centralised base is active.
const schema::Table& clienteTable();
void createClienteTriggers(Batch& batch);
