#pragma once

class Batch;
namespace schema {
struct Table;
}

// Financial institutions; the triggers refuse a second live one with the same name or CNPJ.
const schema::Table& instituicaoFinanceiraTable();
void createInstituicaoFinanceiraTriggers(Batch& batch);
