#pragma once

class Batch;
namespace schema {
struct Table;
}

// The digital-account settings row.
const schema::Table& contaDigitalConfigTable();
