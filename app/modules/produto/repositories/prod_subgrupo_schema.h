#pragma once

#include "shared/sqflite/table_schema.h"

// Product subgroups, seeded with "Geral" under the group "Geral"; a deleted subgroup takes its
// add-on groups with it.
const schema::Table& prodSubgrupoTable();
void createProdSubgrupoTriggers(Batch& batch);
