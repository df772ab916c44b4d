#pragma once

class Batch;
namespace schema {
struct Table;
}

// The flavours a multi-flavour product may take.
const schema::Table& prodComposicaoItemTable();
// Links retired with their products; a flavour cannot itself take flavours (local mode).
void createProdComposicaoItemTriggers(Batch& batch);
