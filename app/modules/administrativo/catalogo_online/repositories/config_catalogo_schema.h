#pragma once

namespace schema {
struct Table;
}

// The one settings row of the online catalogue and the digital menu, and its opening hours.
const schema::Table& configCatalogoTable();
const schema::Table& configCatalogoHorarioAtendimentoTable();
