#pragma once

namespace schema {
struct Table;
}

// Logins remembered on this device; never synchronised.
const schema::Table& loginTable();
