#pragma once

class Batch;
namespace schema {
struct Table;
}

// Print points; the triggers keep descriptions unique and refuse deleting one that products use.
const schema::Table& pontoImpressaoConfigTable();
void createPontoImpressaoConfigTriggers(Batch& batch);
