#pragma once

class Batch;
namespace schema {
struct Table;
}

// The terminals paired over the payment hub and this device's name and serial towards it.
const schema::Table& pagamentoIntegradoPosTable();
const schema::Table& pagamentoIntegradoConfigTable();
void createPagamentoIntegradoPosTriggers(Batch& batch);
