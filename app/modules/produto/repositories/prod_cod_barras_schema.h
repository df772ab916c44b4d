#pragma once

#include "shared/sqflite/table_schema.h"

// Barcodes of the products: a code belongs to one live product.
const schema::Table& prodCodBarrasTable();
void createProdCodBarrasTriggers(Batch& batch);
