#pragma once

#include "shared/sqflite/table_schema.h"

// Deposits into the cash drawer, the opening float included; a row is cancelled only on its own device and only while it belongs to the
// device's latest cash session.
const schema::Table& suprimentoTable();
void createSuprimentoTriggers(Batch& batch);
