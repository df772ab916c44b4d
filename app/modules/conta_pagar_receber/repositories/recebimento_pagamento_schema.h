#pragma once

namespace schema {
struct Table;
}

// Settlements of receivables, child rows of the sale that settles them.
const schema::Table& recebimentoPagamentoTable();
