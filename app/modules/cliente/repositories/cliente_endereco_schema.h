#pragma once

class Batch;
namespace schema {
struct Table;
}

// A customer's named addresses.
const schema::Table& clienteEnderecoTable();
