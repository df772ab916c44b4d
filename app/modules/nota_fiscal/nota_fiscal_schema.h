#pragma once

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "shared/sqflite/bound_table.h"

namespace NotaFiscalSchema {
// Fiscal notes (NF-e and NFC-e) issued by the system, with the index on the referenced note and
// the lookup index on series, model and number.
const schema::Bound<NotaFiscalDto>& table();
}  // namespace NotaFiscalSchema

const schema::Table& notaFiscalTable();
