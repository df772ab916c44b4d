#pragma once

#include "shared/sqflite/table_schema.h"

// This device's side of the centralised base: exactly one row, created with the database with
// the all-zero device id and every flag at its default (not active).
const schema::Table& baseCentralizadaTable();
