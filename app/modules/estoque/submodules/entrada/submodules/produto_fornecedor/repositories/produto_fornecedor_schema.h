#pragma once

class Batch;
namespace schema {
struct Table;
}

// Links between a supplier's invoice item and a product; deleting the product deletes its links.
const schema::Table& produtoFornecedorTable();
void createProdutoFornecedorTriggers(Batch& batch);
