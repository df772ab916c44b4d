#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The stored codes are what the table holds and the centralised base reads: never renumber.
enum class EnumOperacaoTransferencia : int { transferenciaItens = 1, finalizacaoAtendimentos = 2 };

inline std::optional<EnumOperacaoTransferencia> enumOperacaoTransferenciaGetByValue(std::optional<qint64> value)
{
    if (value == 1) return EnumOperacaoTransferencia::transferenciaItens;
    if (value == 2) return EnumOperacaoTransferencia::finalizacaoAtendimentos;
    return std::nullopt;
}

// An item moved here from another attendance.
struct VendaItemTransferenciaDto {
    BaseDtoFields base;
    std::optional<QString> idVendaOriginal = std::nullopt;
    std::optional<QString> idVendaItem = std::nullopt;
    QDateTime dataHoraAberturaVendaOriginal;
    double qtd = 0;
    EnumOperacaoTransferencia operacao = EnumOperacaoTransferencia::transferenciaItens;

    VendaItemTransferenciaDto clone() const { return *this; }
    bool operator==(const VendaItemTransferenciaDto&) const = default;
};
