#pragma once

class Batch;
namespace schema {
struct Table;
}

// The price-check app: linked devices and its settings row.
const schema::Table& buscaPrecoVinculacaoTable();
const schema::Table& buscaPrecoConfigTable();
