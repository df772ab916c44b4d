#pragma once

class Batch;
namespace schema {
struct Table;
}

// The operators who log in; the password column holds the encrypted text.
const schema::Table& operadorTable();
// Unique trimmed logins among live operators, an administrator first, and never an operator
// left without a live administrator.
void createOperadorTriggers(Batch& batch);
