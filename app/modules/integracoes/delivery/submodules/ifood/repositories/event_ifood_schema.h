#pragma once

class Batch;
namespace schema {
struct Table;
}

// The iFood events and fetched orders kept for 30 days.
const schema::Table& eventIFoodTable();
