#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_service.h"

#include <array>

std::vector<TotalPorFormaPagamentoRelDto> TotaisPorFormaPagamentoRelService::get(const std::optional<QDateTime>& inicio,
                                                                                const std::optional<QDateTime>& fim,
                                                                                const std::optional<QString>& idDispositivo)
{
    // The sources take both bounds: an open side reaches past any stored time.
    const QDateTime de = inicio.value_or(QDateTime(QDate(1, 1, 1), QTime(0, 0)));
    // The report's end is the last millisecond it shows; the sources leave their end out.
    const QDateTime ate = fim ? fim->addMSecs(1) : QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    std::array<std::vector<FechamentoCaixaOperacaoItem>, FormaPagamento::kTodas.size()> porForma;
    for (const auto& fonte : fontes_)
        for (FechamentoCaixaOperacaoItem& op : fonte->getOperacoesByPeriod(ate, de, idDispositivo))
            porForma[static_cast<size_t>(FormaPagamento::posicao(op.formaPagamento))].push_back(std::move(op));
    std::vector<TotalPorFormaPagamentoRelDto> out;
    out.reserve(porForma.size());
    for (size_t i = 0; i < porForma.size(); ++i) out.push_back({FormaPagamento::kTodas[i], std::move(porForma[i])});
    return out;
}
