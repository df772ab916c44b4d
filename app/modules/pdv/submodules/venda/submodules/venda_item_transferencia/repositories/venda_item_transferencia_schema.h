#pragma once

class Batch;
namespace schema {
struct Table;
}

// Items moved between attendances: where each came from.
const schema::Table& vendaItemTransferenciaTable();
