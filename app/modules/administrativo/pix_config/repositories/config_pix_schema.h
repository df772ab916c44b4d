#pragma once

namespace schema {
struct Table;
}

// The company's static PIX key.
const schema::Table& configPixTable();
