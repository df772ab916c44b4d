#pragma once

class Batch;
namespace schema {
struct Table;
}

// A sale's own copy of each service fee applied to it.
const schema::Table& vendaTaxaServicoTable();
