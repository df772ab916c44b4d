#pragma once

#include "shared/sqflite/table_schema.h"

// Fiscal notes (NF-e and NFC-e) issued by the system, with the index on the referenced note.
const schema::Table& notaFiscalTable();
