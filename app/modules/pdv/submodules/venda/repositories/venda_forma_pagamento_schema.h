#pragma once

#include "shared/sqflite/table_schema.h"

// Payments of a sale; no triggers of their own.
const schema::Table& vendaFormaPagamentoTable();
