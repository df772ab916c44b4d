#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_transacao_dto.h"
#include "shared/dtos/base_dto_fields.h"

// One payment of a sale (table venda_forma_pagamento). Deletion travels as the deleted time.
struct VendaFormaPagamentoDto {
    BaseDtoFields base;
    std::optional<QString> idVenda = std::nullopt;
    std::optional<QString> idDispositivo = std::nullopt;
    bool fechadoEmCaixa = false;
    std::optional<EnumFormaPagamento> formaPagamento = std::nullopt;
    bool pagamentoCanceladoPeloUsuario = false;
    std::optional<EnumBandeiraCartao> bandeiraCartao = std::nullopt;
    std::optional<QString> cnpjInstituicaoFinanceira = std::nullopt;
    std::optional<QString> nomeInstituicaoFinanceira = std::nullopt;
    double valor = 0;
    double valorRecebimento = 0;
    double valorVenda = 0;
    std::optional<QDateTime> vencimento = std::nullopt;
    std::optional<VendaFormaPagamentoTransacaoDto> transacao = std::nullopt;
    std::optional<QString> serialOrdemPagamentoAplicativo = std::nullopt;
    std::optional<QString> nomeOrdemPagamentoAplicativo = std::nullopt;

    void setParentId(const QString& id) { idVenda = id; }

    // A transaction without a model counts as active here (the store is stricter).
    bool transacaoAtiva() const
    {
        return transacao && transacao->modeloPos != posquin::EnumModeloPOS::naoIntegrado && !transacao->cancelada();
    }
    bool transacaoNovaOrdemPagamento() const
    {
        return transacaoAtiva() && transacao->base.isNew() && serialOrdemPagamentoAplicativo.has_value();
    }
    bool temFormaPagamentoPix() const { return formaPagamento == EnumFormaPagamento::pix; }
    bool pixNaoEstornavel() const { return temFormaPagamentoPix() && transacaoAtiva() && transacao->modeloPos.has_value(); }
    bool transacaoComCartaoAtivaNoPOS() const
    {
        return transacaoAtiva() && transacao->modeloPos.has_value() && formaPagamento != EnumFormaPagamento::pix;
    }
    QString infoParcelaPOS() const;
    VendaFormaPagamentoDto clone() const { return *this; }
    bool operator==(const VendaFormaPagamentoDto&) const = default;
};

// The payments of a sale.
struct VendaPagamento {
    QList<VendaFormaPagamentoDto> formasPagamento;

    // What the customer handed over: payments removed from the sale are left out, as the store
    // leaves them out.
    double valorTotalPago() const;
    bool operator==(const VendaPagamento&) const = default;
};
