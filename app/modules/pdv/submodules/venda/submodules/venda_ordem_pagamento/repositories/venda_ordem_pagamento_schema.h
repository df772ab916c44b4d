#pragma once

class Batch;
namespace schema {
struct Table;
}

// The payment orders sent for a sale.
const schema::Table& vendaOrdemPagamentoTable();
