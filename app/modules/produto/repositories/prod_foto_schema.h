#pragma once

class Batch;
namespace schema {
struct Table;
}

// Product photos with the picture in the row.
const schema::Table& prodFotoTable();
// A deleted product's photos are deleted and lose their pictures.
void createProdFotoTriggers(Batch& batch);
