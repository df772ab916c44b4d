#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "shared/dtos/base_dto_fields.h"

// The kind of an account; the system generates store-credit receivables only.
enum class EnumTipoConta { crediario = 0, valeCredito = 1 };

namespace TipoConta {
std::optional<EnumTipoConta> getByValue(std::optional<qint64> value);
QString descricao(EnumTipoConta tipo);
QString toString(EnumTipoConta tipo);
}  // namespace TipoConta

// A receivable of one store-credit payment of a sale.
struct ContaPagarReceberDto {
    BaseDtoFields base;
    std::optional<EnumTipoConta> tipoConta;
    std::optional<QString> idCliente;
    std::optional<QString> idVenda;
    std::optional<QString> idVendaFormaPagamento;
    std::optional<bool> positivaNegativa;  // true: an amount to receive
    double valor = 0;
    std::optional<QDateTime> vencimento;
    std::optional<QString> documento;
    bool operator==(const ContaPagarReceberDto&) const = default;
};
