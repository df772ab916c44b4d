#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "posquin/models/enums_pos.h"
#include "shared/dtos/base_dto_fields.h"

// The card or PIX transaction of a payment (table venda_forma_pagamento_transacao), as far as the
// terminal mapping fills it; the sale persistence adds its storage.
struct VendaFormaPagamentoTransacaoDto {
    BaseDtoFields base;
    std::optional<QString> idTransacao = std::nullopt;
    std::optional<QString> codigoAutorizacao = std::nullopt;
    std::optional<QString> codigoTransacao = std::nullopt;
    std::optional<QString> nsuTransacao = std::nullopt;
    std::optional<posquin::EnumTipoParcelamentoPos> tipoParcelamento = std::nullopt;
    std::optional<int> parcelas = std::nullopt;
    std::optional<posquin::EnumModeloPOS> modeloPos = std::nullopt;
    std::optional<QString> idVendaFormaPagamento = std::nullopt;
    std::optional<QString> idPagamentoIntegradoAplicativo = std::nullopt;
    std::optional<QString> serialPagamentoIntegradoAplicativo = std::nullopt;
    std::optional<QDateTime> dataHoraTransacao = std::nullopt;
    std::optional<QString> serialDispositivo = std::nullopt;
};
