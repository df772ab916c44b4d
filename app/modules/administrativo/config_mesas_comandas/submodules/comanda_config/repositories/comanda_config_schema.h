#pragma once

namespace schema {
struct Table;
}

// One row per configured tab number.
const schema::Table& comandaConfigTable();
