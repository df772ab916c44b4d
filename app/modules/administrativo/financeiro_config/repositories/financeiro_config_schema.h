#pragma once

namespace schema {
struct Table;
}

// The one row of late-settlement charges; a new database holds it with every value at its
// default.
const schema::Table& financeiroConfigTable();
