#pragma once

#include "modules/nota_fiscal_inutilizacao/dtos/nota_fiscal_inutilizacao_dto.h"
#include "shared/sqflite/bound_table.h"

namespace NotaFiscalInutilizacaoSchema {
// Accepted number voids: a range of one model and series, first and last number each unique.
// The table has no environment column: a void's environment is the tpAmb of its stored request.
const schema::Bound<NotaFiscalInutilizacaoDto>& table();
}  // namespace NotaFiscalInutilizacaoSchema

const schema::Table& notaFiscalInutilizacaoTable();
