#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

enum class EnumOperacaoTransferencia : int { transferenciaItens = 0, finalizacaoAtendimentos = 1 };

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
