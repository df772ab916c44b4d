#pragma once

namespace schema {
struct Table;
}

// The composition lines of a sale (a multi-flavour item), whose flavours are sale items.
const schema::Table& vendaItemComposicaoTable();
