/*
 * Translates between the sale's payment records and the types the card terminal library works
 * with. A payment becomes a terminal request on the way out, and the terminal's transaction
 * becomes a stored record on the way back; a stored record can also be turned into a terminal
 * transaction again. Payment methods without a terminal counterpart are refused with an exception,
 * while an unknown card brand falls back to outros.
 */
#include "modules/pdv/submodules/venda/utils/pos_utils.h"

#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/uuid_generator.h"

using namespace posquin;

// Cash, store credit and other methods leave the switch and throw, so a caller never gets a
// substitute method. They are listed by name instead of under a default, which lets the compiler
// warn when a new method is not handled.
EnumFormaPagamentoPos POSUtils::formaPagamentoPos(EnumFormaPagamento forma)
{
    switch (forma) {
    case EnumFormaPagamento::cartaoCredito: return EnumFormaPagamentoPos::cartaoCredito;
    case EnumFormaPagamento::cartaoDebito: return EnumFormaPagamentoPos::cartaoDebito;
    case EnumFormaPagamento::valeAlimentacao: return EnumFormaPagamentoPos::valeAlimentacao;
    case EnumFormaPagamento::valeRefeicao: return EnumFormaPagamentoPos::valeRefeicao;
    case EnumFormaPagamento::pix: return EnumFormaPagamentoPos::pix;
    case EnumFormaPagamento::dinheiro:
    case EnumFormaPagamento::crediario:
    case EnumFormaPagamento::outros: break;
    }
    throw AppException(QStringLiteral("Forma de pagamento inválida."));
}

EnumBandeiraCartaoPos POSUtils::bandeiraPos(std::optional<EnumBandeiraCartao> bandeira)
{
    if (!bandeira) return EnumBandeiraCartaoPos::outros;
    const int numero = static_cast<int>(*bandeira);
    // The brand is carried over by number, so both enumerations must use the same numbers from
    // visa to ticket and for outros. A number in that range is cast as it is; one outside it,
    // unless it equals outros, ends in the fallback below, as an absent brand does.
    if ((numero >= static_cast<int>(EnumBandeiraCartaoPos::visa) && numero <= static_cast<int>(EnumBandeiraCartaoPos::ticket)) ||
        numero == static_cast<int>(EnumBandeiraCartaoPos::outros))
        return static_cast<EnumBandeiraCartaoPos>(numero);
    return EnumBandeiraCartaoPos::outros;
}

PagamentoPOS POSUtils::vendaFormaPagamentoToPagamentoPOS(const VendaFormaPagamentoStore& pagamento)
{
    PagamentoPOS pos;
    pos.formaPagamento = formaPagamentoPos(pagamento.formaPagamento());
    pos.valor = pagamento.valor();
    // A payment without a creation time is sent with the current time.
    pos.dataHora = pagamento.base->dataHoraCriado.value_or(QDateTime::currentDateTime());
    return pos;
}

TransacaoPOS POSUtils::vendaFormaPagamentoTransacaoToTransacaoPOS(const VendaFormaPagamentoTransacaoDto& transacao,
                                                                  double valor, std::optional<EnumBandeiraCartao> bandeira,
                                                                  const std::optional<QString>& cnpjInstituicaoFinanceira,
                                                                  EnumFormaPagamento formaPagamento)
{
    // Called only for its exception: the result is dropped, as the transaction has no field set
    // from it, but a method such as dinheiro stops the conversion here.
    formaPagamentoPos(formaPagamento);
    // Both are dereferenced below, so they are checked together before anything is built.
    if (!transacao.dataHoraTransacao || !transacao.modeloPos)
        throw AppException(QStringLiteral("Transação sem data e hora ou sem modelo do POS."));
    TransacaoPOS pos;
    pos.idTransacao = transacao.idTransacao;
    pos.dataHoraTransacao = *transacao.dataHoraTransacao;
    pos.codigoAutorizacao = transacao.codigoAutorizacao;
    pos.codigoTransacao = transacao.codigoTransacao;
    pos.nsuTransacao = transacao.nsuTransacao;
    pos.tipoParcelamento = transacao.tipoParcelamento;
    pos.parcelas = transacao.parcela;
    pos.modeloPos = *transacao.modeloPos;
    pos.idVendaFormaPagamento = transacao.idVendaFormaPagamento;
    pos.serialDispositivo = transacao.serialDispositivo;
    // Amount, institution and brand come from the caller, as the reverse conversion below does not
    // write them to the transaction record.
    pos.valor = valor;
    pos.cnpjInstituicaoFinanceira = cnpjInstituicaoFinanceira.value_or(QStringLiteral(""));
    pos.bandeiraCartao = bandeiraPos(bandeira);
    return pos;
}

// Makes a new record on each call: converting the same terminal transaction twice gives two
// records with different ids.
VendaFormaPagamentoTransacaoDto POSUtils::transacaoPosToVendaFormaPagamentoTransacaoDto(const TransacaoPOS& transacao)
{
    VendaFormaPagamentoTransacaoDto dto;
    dto.base.id = UuidGenerator::v1();
    // Absent texts become empty ones, here and for the fields treated alike below, so the record
    // no longer tells a missing value from an empty one. codigoTransacao is passed on as it came.
    dto.codigoAutorizacao = transacao.codigoAutorizacao.value_or(QString());
    dto.codigoTransacao = transacao.codigoTransacao;
    dto.dataHoraTransacao = transacao.dataHoraTransacao;
    dto.idTransacao = transacao.idTransacao.value_or(QString());
    dto.idVendaFormaPagamento = transacao.idVendaFormaPagamento.value_or(QString());
    dto.modeloPos = transacao.modeloPos;
    dto.nsuTransacao = transacao.nsuTransacao.value_or(QString());
    // A missing instalment count is recorded as 0, and converting the record back gives 0, not an
    // absent count.
    dto.parcela = transacao.parcelas.value_or(0);
    dto.serialDispositivo = transacao.serialDispositivo;
    dto.tipoParcelamento = transacao.tipoParcelamento;
    return dto;
}
