#pragma once

class Batch;
namespace schema {
struct Table;
}

// The service fees the business configures.
const schema::Table& taxaServicoTable();
