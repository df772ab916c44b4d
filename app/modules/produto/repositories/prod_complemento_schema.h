#pragma once

#include "modules/produto/dtos/prod_complemento_dto.h"
#include "shared/sqflite/bound_table.h"

// Add-on groups of a product subgroup.
const schema::Bound<ProdComplementoDto>& prodComplementoBound();
const schema::Table& prodComplementoTable();
// In local mode a subgroup has one live group per name and one live crust and one live dough
// group; deleting a group deletes its items.
void createProdComplementoTriggers(Batch& batch);
