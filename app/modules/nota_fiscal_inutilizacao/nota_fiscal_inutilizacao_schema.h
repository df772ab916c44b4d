#pragma once

#include "shared/sqflite/table_schema.h"

// Accepted number voids: a range of one model and series, first and last number each unique.
const schema::Table& notaFiscalInutilizacaoTable();
