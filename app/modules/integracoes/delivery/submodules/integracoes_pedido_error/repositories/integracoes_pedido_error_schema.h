#pragma once

class Batch;
namespace schema {
struct Table;
}

// Orders from outside that could not become sales, kept on this device only.
const schema::Table& integracoesPedidoErrorTable();
// At most one live row per order and origin.
void createIntegracoesPedidoErrorTriggers(Batch& batch);
