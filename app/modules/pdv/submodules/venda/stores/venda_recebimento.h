#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QDateTime>
#include <QString>

#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"
#include "modules/pdv/submodules/venda/dtos/enum_tipo_venda.h"
#include "shared/dtos/base_dto_fields.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// A settlement of one of the customer's receivables paid together with the sale: what it
// settles, when that falls due, its net value and the part covered
// by payments that are not settled later. The rest of the settlement (rates, moment) rides along
// unchanged in `registro`, so the sale writes the whole row.
class VendaRecebimentoStore : public IPdvOperacao {
public:
    BaseStoreFields base;
    RecebimentoPagamentoDto registro;
    std::optional<QString> idVenda;
    std::optional<QString> idContaPagarReceber;
    std::optional<QDateTime> vencimento;
    Observable<double> valorLiquido{0.0};
    double valorLiquidado = 0;

    double valorOperacao() const override { return valorLiquido(); }
    TipoPdvOperacao tipoOperacao() const override { return TipoPdvOperacao::Recebimento; }
    double valorLiquidadoOperacao() const override { return valorLiquidado; }
    void setValorLiquidadoOperacao(double v) override { valorLiquidado = v; }

    RecebimentoPagamentoDto toDto() const;
    void appendText(std::string& out) const;
};

namespace VendaRecebimentoStoreFactory {
std::shared_ptr<VendaRecebimentoStore> fromDto(const RecebimentoPagamentoDto& dto);
}
