#pragma once

#include <optional>

#include <QDateTime>

#include "modules/administrativo/financeiro_config/dtos/financeiro_config_dto.h"
#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "shared/sqflite/sqlite_database.h"

// The settlement of one instalment inside a later sale, a child row of that sale. Rates and the
// settlement moment are copied when it is created, so its amounts never change afterwards.
struct RecebimentoPagamentoDto {
    BaseDtoFields base;
    std::optional<QString> idVenda;
    ContaPagarReceberDto contaPagarReceber;
    double valor = 0;
    int carencia = 0;
    std::optional<EnumTipoJuros> tipoJuros;
    double jurosPercentual = 0;
    double jurosReais = 0;
    double multaPercentual = 0;
    double multaReais = 0;
    double valorLiquido = 0;
    std::optional<QDateTime> dataLiquidacao;
    double valorLiquidado = 0;

    void setParentId(const QString& id) { idVenda = id; }
    bool operator==(const RecebimentoPagamentoDto&) const = default;
};

// Row mapping of table recebimento_pagamento. The reader takes the joined row of the sale query,
// which brings the settled instalment along under "conta_pagar_receber_" names; a plain row of
// the table gives the instalment's id only.
namespace RecebimentoPagamentoRow {
ColumnValues toMap(const RecebimentoPagamentoDto& record);
RecebimentoPagamentoDto fromMap(const Row& row);
}  // namespace RecebimentoPagamentoRow
