#pragma once

class Batch;
namespace schema {
struct Table;
}

// Card transactions left pending, with the sale they belonged to.
const schema::Table& transacaoPendenteTable();
