#pragma once

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"

// The sales' side of a cash session, read straight from the sale tables: one item per payment,
// then one change item per sale that gave change. Stands in for the sale repository as an
// operation source until that repository offers the same reading.
class VendaOperacoesCaixaRepositoryLocal final : public IFechamentoCaixaOperacao {
public:
    std::vector<FechamentoCaixaOperacaoItem> getOperacoesByPeriod(const QDateTime& fim, const QDateTime& inicio,
                                                                  const std::optional<QString>& idDispositivo) const override;
};
