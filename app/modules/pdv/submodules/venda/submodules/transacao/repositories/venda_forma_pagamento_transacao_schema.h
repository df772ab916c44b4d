#pragma once

namespace schema {
struct Table;
}

// The card or PIX terminal transaction of a sale payment.
const schema::Table& vendaFormaPagamentoTransacaoTable();
