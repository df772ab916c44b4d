#pragma once

#include <QDateTime>

#include "posquin/models/enums_pos.h"

namespace posquin {

// A charge asked of a terminal.
struct PagamentoPOS {
    EnumFormaPagamentoPos formaPagamento = EnumFormaPagamentoPos::cartaoCredito;
    double valor = 0;
    QDateTime dataHora;
};

}  // namespace posquin
