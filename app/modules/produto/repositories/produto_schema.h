#pragma once

#include "shared/sqflite/table_schema.h"

// The product table and its thirteen triggers: description + unit and product number unique,
// the label-scale code generated and checked, products of the weighing app protected, and the
// iFood catalogue queue fed.
const schema::Table& produtoTable();
void createProdutoTriggers(Batch& batch);
