#pragma once

class Batch;
namespace schema {
struct Table;
}

// The settings of this installation; a new database holds its one row.
const schema::Table& configDispositivoTable();
