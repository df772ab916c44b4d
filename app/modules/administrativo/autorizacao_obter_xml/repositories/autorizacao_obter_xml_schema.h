#pragma once

class Batch;
namespace schema {
struct Table;
}

// The CPF/CNPJ entries allowed to download the documents' XML; each live entry once.
const schema::Table& autorizacaoObterXmlTable();
void createAutorizacaoObterXmlTriggers(Batch& batch);
