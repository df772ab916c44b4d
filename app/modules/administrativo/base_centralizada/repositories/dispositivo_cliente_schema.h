#pragma once

namespace schema {
struct Table;
}

// One row per device of the company, this one included.
const schema::Table& dispositivoClienteTable();
