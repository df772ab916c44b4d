#pragma once

#include "shared/sqflite/table_schema.h"

// Cash sessions and the per-form totals stored when a session closes; indexes, no triggers.
const schema::Table& fechamentoCaixaTable();
const schema::Table& fechamentoCaixaFormaPagamentoTable();
