/*
 * Converts a payment's transaction between its in-memory form and the DTO, copies it, and writes
 * it out as text. The two conversions mirror each other field by field, so a field added to one
 * and not the other is lost when a sale makes the round trip. A second factory builds the record
 * for a hand-typed authorisation code, with no terminal data behind it.
 */
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"

#include "modules/pdv/submodules/venda/stores/texto_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/dtos/enum_pos_valores.h"

VendaFormaPagamentoTransacaoDto VendaFormaPagamentoTransacaoStore::toDto() const
{
    VendaFormaPagamentoTransacaoDto dto;
    dto.base = base.toBaseDtoFields();
    dto.idTransacao = idTransacao;
    dto.codigoAutorizacao = codigoAutorizacao;
    dto.codigoTransacao = codigoTransacao;
    dto.nsuTransacao = nsuTransacao;
    dto.tipoParcelamento = tipoParcelamento;
    dto.parcela = parcela;
    dto.modeloPos = modeloPos;
    dto.idVendaFormaPagamento = idVendaFormaPagamento;
    dto.idConfigPagamentoIntegradoPos = idConfigPagamentoIntegradoPos;
    dto.serialPagamentoIntegradoAplicativo = serialPagamentoIntegradoAplicativo;
    dto.dataHoraTransacao = dataHoraTransacao;
    dto.serialDispositivo = serialDispositivo;
    return dto;
}

// The copy constructor brings over the transaction's own fields; the common ones are then replaced
// by the result of their own clone().
std::shared_ptr<VendaFormaPagamentoTransacaoStore> VendaFormaPagamentoTransacaoStore::clone() const
{
    auto c = std::make_shared<VendaFormaPagamentoTransacaoStore>(*this);
    c->base = base.clone();
    return c;
}

// The configuration id, both serials and the transaction time are left out, so two transactions
// differing only there give the same text.
void VendaFormaPagamentoTransacaoStore::appendText(std::string& out) const
{
    TextoStore t(out);
    t.add("idTransacao", idTransacao).add("codigoAutorizacao", codigoAutorizacao).add("codigoTransacao", codigoTransacao);
    t.add("nsuTransacao", nsuTransacao);
    t.nome("tipoParcelamento");
    // An unset enum is written as null under its name, which keeps it distinct from a set value.
    if (tipoParcelamento) t.value(EnumPosValores::valor(*tipoParcelamento));
    else t.null();
    t.add("parcela", parcela);
    t.nome("modeloPos");
    if (modeloPos) t.value(EnumPosValores::valor(*modeloPos));
    else t.null();
    t.add("idVendaFormaPagamento", idVendaFormaPagamento).add("cancelada", cancelada());
    t.end();
}

std::shared_ptr<VendaFormaPagamentoTransacaoStore> VendaFormaPagamentoTransacaoStoreFactory::fromDto(
    const VendaFormaPagamentoTransacaoDto& dto)
{
    auto s = std::make_shared<VendaFormaPagamentoTransacaoStore>();
    s->base.fromBaseDtoFields(dto.base);
    s->idTransacao = dto.idTransacao;
    s->codigoAutorizacao = dto.codigoAutorizacao;
    s->codigoTransacao = dto.codigoTransacao;
    s->nsuTransacao = dto.nsuTransacao;
    s->tipoParcelamento = dto.tipoParcelamento;
    s->parcela = dto.parcela;
    s->modeloPos = dto.modeloPos;
    s->idVendaFormaPagamento = dto.idVendaFormaPagamento;
    s->idConfigPagamentoIntegradoPos = dto.idConfigPagamentoIntegradoPos;
    s->serialPagamentoIntegradoAplicativo = dto.serialPagamentoIntegradoAplicativo;
    s->dataHoraTransacao = dto.dataHoraTransacao;
    s->serialDispositivo = dto.serialDispositivo;
    return s;
}

// No installment type, transaction code or serial is set: those optionals stay empty, and the
// installment count is 0.
std::shared_ptr<VendaFormaPagamentoTransacaoStore> VendaFormaPagamentoTransacaoStoreFactory::codigoAutorizacaoDigitado(
    const QString& codigo, const QString& idVendaFormaPagamento, const QDateTime& agora)
{
    auto s = std::make_shared<VendaFormaPagamentoTransacaoStore>();
    s->idTransacao = QString();
    s->codigoAutorizacao = codigo;
    s->nsuTransacao = QString();
    s->parcela = 0;
    s->modeloPos = posquin::EnumModeloPOS::naoIntegrado;
    s->idVendaFormaPagamento = idVendaFormaPagamento;
    s->dataHoraTransacao = agora;
    return s;
}
