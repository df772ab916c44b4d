#pragma once

namespace schema {
struct Table;
}

// The company-wide settings of table and tab service.
const schema::Table& configMesasComandasTable();
