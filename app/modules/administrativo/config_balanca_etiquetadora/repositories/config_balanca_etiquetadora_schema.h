#pragma once

class Batch;
namespace schema {
struct Table;
}

// The label-printing scale settings row.
const schema::Table& configBalancaEtiquetadoraTable();
