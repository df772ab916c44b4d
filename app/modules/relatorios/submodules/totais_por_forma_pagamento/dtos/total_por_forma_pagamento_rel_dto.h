#pragma once

#include <vector>

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"

// One form of payment with its cash-register operations of a period.
struct TotalPorFormaPagamentoRelDto {
    EnumFormaPagamento formaPagamento = EnumFormaPagamento::dinheiro;
    std::vector<FechamentoCaixaOperacaoItem> operacoes;

    // The plain sum of the signed operation values.
    double total() const
    {
        double t = 0;
        for (const auto& o : operacoes) t += o.valor;
        return t;
    }
};
