#pragma once

#include <memory>
#include <optional>
#include <string>

#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_transacao_dto.h"
#include "shared/stores/base_store_fields.h"

// The transaction of a payment in memory. Nothing here is observable: the payment replaces its
// whole transaction when one arrives.
class VendaFormaPagamentoTransacaoStore {
public:
    // Every store carries its common fields, so a transaction keeps one id across every
    // conversion and re-save of its sale.
    BaseStoreFields base;
    QString idTransacao;
    QString codigoAutorizacao;
    std::optional<QString> codigoTransacao;
    QString nsuTransacao;
    std::optional<posquin::EnumTipoParcelamentoPos> tipoParcelamento;
    int parcela = 0;
    std::optional<posquin::EnumModeloPOS> modeloPos;
    QString idVendaFormaPagamento;
    std::optional<QString> idConfigPagamentoIntegradoPos;
    std::optional<QString> serialPagamentoIntegradoAplicativo;
    std::optional<QDateTime> dataHoraTransacao;
    std::optional<QString> serialDispositivo;

    bool cancelada() const { return base.dataHoraDeletado.has_value(); }
    void setCancelada(const QDateTime& quando) { base.dataHoraDeletado = quando; }
    VendaFormaPagamentoTransacaoDto toDto() const;
    std::shared_ptr<VendaFormaPagamentoTransacaoStore> clone() const;
    void appendText(std::string& out) const;
};

namespace VendaFormaPagamentoTransacaoStoreFactory {
std::shared_ptr<VendaFormaPagamentoTransacaoStore> fromDto(const VendaFormaPagamentoTransacaoDto& dto);
// The record of an authorisation code typed for a payment made on a terminal that is not
// integrated.
std::shared_ptr<VendaFormaPagamentoTransacaoStore> codigoAutorizacaoDigitado(const QString& codigo,
                                                                             const QString& idVendaFormaPagamento,
                                                                             const QDateTime& agora);
}  // namespace VendaFormaPagamentoTransacaoStoreFactory
