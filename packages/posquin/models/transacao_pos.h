/*
 * Plain data with no behaviour of its own: details that may be lacking are optionals that start as
 * nullopt, while the terminal model and card brand start at naoIntegrado and outros, so a reader
 * needs no presence check for those two.
 */
#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "posquin/models/enums_pos.h"

namespace posquin {

// A transaction a terminal completed (or one to cancel).
struct TransacaoPOS {
    std::optional<QString> idTransacao = std::nullopt;
    // Null, and so not valid, until it is set.
    QDateTime dataHoraTransacao;
    std::optional<QString> codigoAutorizacao = std::nullopt;
    std::optional<QString> codigoTransacao = std::nullopt;
    std::optional<QString> nsuTransacao = std::nullopt;
    std::optional<EnumTipoParcelamentoPos> tipoParcelamento = std::nullopt;
    std::optional<int> parcelas = std::nullopt;
    EnumModeloPOS modeloPos = EnumModeloPOS::naoIntegrado;
    double valor = 0;
    std::optional<QString> idVendaFormaPagamento = std::nullopt;
    QString cnpjInstituicaoFinanceira = QStringLiteral("");
    EnumBandeiraCartaoPos bandeiraCartao = EnumBandeiraCartaoPos::outros;
    std::optional<QString> serialDispositivo = std::nullopt;
};

}  // namespace posquin
