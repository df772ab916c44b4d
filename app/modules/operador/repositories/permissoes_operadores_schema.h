#pragma once

namespace schema {
struct Table;
}

// The company's restrictions on operators who are not administrators; created empty.
const schema::Table& permissoesOperadoresTable();
