#pragma once

class Batch;
namespace schema {
struct Table;
}

// Suppliers; the triggers refuse a second live one with the same CPF/CNPJ and state registration.
const schema::Table& fornecedorTable();
void createFornecedorTriggers(Batch& batch);
