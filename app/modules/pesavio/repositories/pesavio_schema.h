#pragma once

class Batch;
namespace schema {
struct Table;
}

// The automatic-weighing app: linked devices, its settings row and the products it sells.
const schema::Table& pesavioVinculacaoTable();
const schema::Table& pesavioConfigTable();
const schema::Table& pesavioProdutoTable();
