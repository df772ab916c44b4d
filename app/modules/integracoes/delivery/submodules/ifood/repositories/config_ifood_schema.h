#pragma once

namespace schema {
struct Table;
}

// The one row of the marketplace settings; the tokens are stored encrypted by the repository.
const schema::Table& configIFoodTable();
