#pragma once

class Batch;
namespace schema {
struct Table;
}

// Stock counts and their items; a finished count can be neither changed nor deleted.
const schema::Table& balancoEstoqueTable();
const schema::Table& balancoEstoqueItemTable();
void createBalancoEstoqueTriggers(Batch& batch);
