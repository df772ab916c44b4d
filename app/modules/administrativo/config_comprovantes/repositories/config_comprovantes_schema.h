#pragma once

namespace schema {
struct Table;
}

// The receipt settings and the attendance-number counter of this terminal; a new database
// holds the default row.
const schema::Table& configComprovantesTable();
