#pragma once

namespace schema {
struct Table;
}

// How this installation reads weights from a checkout scale.
const schema::Table& balancaCheckoutConfigTable();
