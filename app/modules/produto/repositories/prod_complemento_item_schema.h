#pragma once

#include "modules/produto/dtos/prod_complemento_dto.h"
#include "shared/sqflite/bound_table.h"

// The items of an add-on group with their prices.
const schema::Bound<ProdComplementoItemDto>& prodComplementoItemBound();
const schema::Table& prodComplementoItemTable();
// In local mode a live group holds one live item per description.
void createProdComplementoItemTriggers(Batch& batch);
