#pragma once

#include "shared/sqflite/table_schema.h"

// Withdrawals from the cash drawer (stored negative); a row is cancelled only on its own device and only while it belongs to the
// device's latest cash session.
const schema::Table& sangriaTable();
void createSangriaTriggers(Batch& batch);
