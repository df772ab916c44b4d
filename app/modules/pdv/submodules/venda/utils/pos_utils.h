#pragma once

#include <optional>

#include <QString>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_transacao_dto.h"
#include "posquin/models/pagamento_pos.h"
#include "posquin/models/transacao_pos.h"

class VendaFormaPagamentoStore;

// Conversions between the sale's payment records and the card-terminal library's. Only card,
// voucher and PIX payments reach a terminal; any other form fails with "Forma de pagamento
// inválida.".
namespace POSUtils {

posquin::EnumFormaPagamentoPos formaPagamentoPos(EnumFormaPagamento forma);
// The terminal brand with the same number; `outros` when none is given or none matches.
posquin::EnumBandeiraCartaoPos bandeiraPos(std::optional<EnumBandeiraCartao> bandeira);

// Dated by the payment's creation time, or now when it was never saved.
posquin::PagamentoPOS vendaFormaPagamentoToPagamentoPOS(const VendaFormaPagamentoStore& pagamento);
// For a cancellation. The stored transaction must carry its time and terminal model.
posquin::TransacaoPOS vendaFormaPagamentoTransacaoToTransacaoPOS(const VendaFormaPagamentoTransacaoDto& transacao,
                                                                 double valor,
                                                                 std::optional<EnumBandeiraCartao> bandeira,
                                                                 const std::optional<QString>& cnpjInstituicaoFinanceira,
                                                                 EnumFormaPagamento formaPagamento);
// A new record (fresh id, never saved) for the payment's completed transaction.
VendaFormaPagamentoTransacaoDto transacaoPosToVendaFormaPagamentoTransacaoDto(const posquin::TransacaoPOS& transacao);

}  // namespace POSUtils
