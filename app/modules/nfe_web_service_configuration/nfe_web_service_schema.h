#pragma once

#include "shared/sqflite/table_schema.h"

// The tax authorities' web-service addresses: one row per model, state and environment,
// filled when the database is created and only read afterwards.
const schema::Table& nfeWebServiceTable();
