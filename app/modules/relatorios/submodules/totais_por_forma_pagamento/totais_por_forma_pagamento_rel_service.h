#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>

#include "modules/relatorios/submodules/totais_por_forma_pagamento/dtos/total_por_forma_pagamento_rel_dto.h"

class ITotaisPorFormaPagamentoRelService {
public:
    virtual ~ITotaisPorFormaPagamentoRelService() = default;
    // Exactly eight rows, one per form of payment in the screens' order, empty ones too.
    virtual std::vector<TotalPorFormaPagamentoRelDto> get(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                          const std::optional<QString>& idDispositivo) = 0;
};

// The cash-register operations of a period from every source (deposits, withdrawals, sales, in
// that order), per form of payment.
class TotaisPorFormaPagamentoRelService : public ITotaisPorFormaPagamentoRelService {
public:
    explicit TotaisPorFormaPagamentoRelService(std::vector<std::shared_ptr<IFechamentoCaixaOperacao>> fontes) : fontes_(std::move(fontes)) {}
    std::vector<TotalPorFormaPagamentoRelDto> get(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                  const std::optional<QString>& idDispositivo) override;

private:
    std::vector<std::shared_ptr<IFechamentoCaixaOperacao>> fontes_;
};
