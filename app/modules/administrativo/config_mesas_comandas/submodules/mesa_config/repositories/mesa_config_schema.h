#pragma once

namespace schema {
struct Table;
}

// One row per configured table number.
const schema::Table& mesaConfigTable();
