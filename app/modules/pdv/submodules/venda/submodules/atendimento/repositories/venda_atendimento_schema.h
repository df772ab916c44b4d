#pragma once

class Batch;
namespace schema {
struct Table;
}

// The attendance row of a sale: which table or tab, the identifier, the closing flag and the version.
const schema::Table& vendaAtendimentoTable();
