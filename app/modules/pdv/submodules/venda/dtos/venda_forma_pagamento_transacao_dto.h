#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "posquin/models/enums_pos.h"
#include "shared/dtos/base_dto_fields.h"
#include "shared/utils/uuid_generator.h"

// The card or PIX transaction of a payment (table venda_forma_pagamento_transacao). Its
// deleted time is the time the card transaction was cancelled.
struct VendaFormaPagamentoTransacaoDto {
    BaseDtoFields base{UuidGenerator::v1(), std::nullopt, std::nullopt, std::nullopt};
    QString idTransacao;
    QString codigoAutorizacao;
    std::optional<QString> codigoTransacao = std::nullopt;
    QString nsuTransacao;
    std::optional<posquin::EnumTipoParcelamentoPos> tipoParcelamento = std::nullopt;
    int parcela = 0;
    std::optional<posquin::EnumModeloPOS> modeloPos = std::nullopt;
    QString idVendaFormaPagamento;
    std::optional<QString> idConfigPagamentoIntegradoPos = std::nullopt;
    std::optional<QString> serialPagamentoIntegradoAplicativo = std::nullopt;
    std::optional<QDateTime> dataHoraTransacao = std::nullopt;
    std::optional<QString> serialDispositivo = std::nullopt;

    bool cancelada() const { return base.dataHoraDeletado.has_value(); }
    // The sale's child walk passes the sale's id: a transaction that names its payment keeps it.
    void setParentId(const QString& id)
    {
        if (idVendaFormaPagamento.isEmpty()) idVendaFormaPagamento = id;
    }
    VendaFormaPagamentoTransacaoDto clone() const { return *this; }
    bool operator==(const VendaFormaPagamentoTransacaoDto&) const = default;
};
