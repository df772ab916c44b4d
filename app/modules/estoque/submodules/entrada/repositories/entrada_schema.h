#pragma once

class Batch;
namespace schema {
struct Table;
}

// Stock entries and their items.
const schema::Table& entradaTable();
const schema::Table& entradaItemTable();
