#pragma once

class Batch;
namespace schema {
struct Table;
}

// Signed stock movements outside sales; the triggers move the product's stock.
const schema::Table& prodAjusteEstoqueTable();
void createProdAjusteEstoqueTriggers(Batch& batch);
