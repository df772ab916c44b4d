#pragma once

namespace schema {
struct Table;
}

// Receivables of store-credit payments.
const schema::Table& contaPagarReceberTable();
