#pragma once

#include <optional>

#include <QMetaType>

#include "modules/administrativo/financeiro_config/dtos/enum_tipo_juros.h"
#include "shared/dtos/base_dto_fields.h"

// The charges for a late store-credit receivable; one row for the whole database.
struct FinanceiroConfigDto {
    BaseDtoFields base;
    std::optional<EnumTipoJuros> tipoJuros = EnumTipoJuros::simples;
    // Percent per 30 days of delay.
    double jurosPercentual = 0.0;
    // Percent of the amount, charged once.
    double multaPercentual = 0.0;
    // Whole days after the due date without charges.
    int carencia = 0;
};

// The record as the centralised base exchanges it, with the device that changed it.
struct FinanceiroConfigContract {
    FinanceiroConfigDto record;
    QString idDispositivo;

    // Absent charges read as simple interest and zeros; "idDispositivo" is required.
    static FinanceiroConfigContract fromJson(const QByteArray& json);
    // Keys "id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "tipoJuros" (null
    // without a kind), "jurosPercentual", "multaPercentual", "carencia".
    QByteArray toJson() const;
};
