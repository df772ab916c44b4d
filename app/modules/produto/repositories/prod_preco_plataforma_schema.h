#pragma once

class Batch;
namespace schema {
struct Table;
}

// A product's own price on the online catalogue, the digital menu or the marketplace.
const schema::Table& prodPrecoPlataformaTable();
// One live price per product and platform (local mode); a platform switched off on the
// product retires its price.
void createProdPrecoPlataformaTriggers(Batch& batch);
