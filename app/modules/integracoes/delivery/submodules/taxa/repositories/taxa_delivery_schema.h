#pragma once

namespace schema {
struct Table;
}

// The named delivery fees.
const schema::Table& taxaDeliveryTable();
