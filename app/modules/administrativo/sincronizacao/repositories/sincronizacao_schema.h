#pragma once

class Batch;
class QString;
namespace schema {
struct Table;
}

// The change queue sent to the centralised base: an integer key, none of the timestamp
// columns, rows deleted once sent.
const schema::Table& sincronizacaoTable();
// The sale's queue triggers: a counter sale created, a sale deleted, a sale linked to a note
// that this device issued.
void createSincronizacaoTriggersVenda(Batch& batch);
// The insert and update queue triggers of one of the tables whose rows carry id_dispositivo;
// "venda" gives the sale's triggers. Any other name is refused.
void createSincronizacaoTriggers(Batch& batch, const QString& table);
