#pragma once

namespace schema {
struct Table;
}

// The queue of catalogue rows to push to the marketplace: an integer key, no timestamps.
const schema::Table& sincronizacaoIFoodTable();
