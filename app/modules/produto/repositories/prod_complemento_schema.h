#pragma once

class Batch;
namespace schema {
struct Table;
}

// Add-on groups of a product subgroup.
const schema::Table& prodComplementoTable();
// In local mode a subgroup has one live group per name and one live crust and one live dough
// group; deleting a group deletes its items.
void createProdComplementoTriggers(Batch& batch);
