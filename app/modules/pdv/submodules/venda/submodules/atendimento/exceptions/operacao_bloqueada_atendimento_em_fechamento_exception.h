#pragma once

#include "shared/exceptions/app_exception.h"

// A change of a sale whose attendance is being closed.
class OperacaoBloqueadaAtendimentoEmFechamentoException : public AppException {
public:
    OperacaoBloqueadaAtendimentoEmFechamentoException()
        : AppException(QStringLiteral("Operação não permitida enquanto o atendimento estiver em fechamento."))
    {
    }
};
