#pragma once

#include "shared/sqflite/table_schema.h"

// Product groups, seeded with "Geral"; its triggers guard the name and the groups in use and
// queue groups for the iFood catalogue.
const schema::Table& prodGrupoTable();
void createProdGrupoTriggers(Batch& batch);
