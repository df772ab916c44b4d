#pragma once

namespace schema {
struct Table;
}

// The add-ons chosen for a sale item, with the group's name and limits copied.
const schema::Table& vendaItemComplementoItemTable();
