#pragma once

class Batch;
namespace schema {
struct Table;
}

// The one row of DF-e query state: the NSUs and the time of the next allowed query.
const schema::Table& dfeConfigTable();
