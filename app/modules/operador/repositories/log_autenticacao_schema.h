#pragma once

namespace schema {
struct Table;
}

// Every request for an administrator's authorisation, granted or not.
const schema::Table& logAutenticacaoTable();
