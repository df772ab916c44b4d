#pragma once

class Batch;
namespace schema {
struct Table;
}

// The company's payment-order settings and the terminals paired for payment orders.
const schema::Table& ordemPagamentoConfigTable();
const schema::Table& ordemPagamentoConfigPosTable();
