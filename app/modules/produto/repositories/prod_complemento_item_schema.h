#pragma once

class Batch;
namespace schema {
struct Table;
}

// The items of an add-on group with their prices.
const schema::Table& prodComplementoItemTable();
// In local mode a live group holds one live item per description.
void createProdComplementoItemTriggers(Batch& batch);
