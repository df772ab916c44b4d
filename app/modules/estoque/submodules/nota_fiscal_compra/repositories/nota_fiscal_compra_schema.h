#pragma once

class Batch;
namespace schema {
struct Table;
}

// Purchase invoices; an access key is imported once, and a deleted invoice drops its XML.
const schema::Table& notaFiscalCompraTable();
void createNotaFiscalCompraTriggers(Batch& batch);
