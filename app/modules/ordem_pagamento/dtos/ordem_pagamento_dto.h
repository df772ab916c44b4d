#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "posquin/models/enums_pos.h"

struct OrdemPagamentoSubItemDto {
    std::optional<int> id;
    std::optional<int> idItem;
    QString nome;
    double valor = 0;
};

struct OrdemPagamentoItemDto {
    std::optional<int> id;
    std::optional<int> idOrdemPagamento;
    QString nome;
    double quantidade = 0;
    int numeroCasasDecimais = 0;
    double valorUnitario = 0;
    std::vector<OrdemPagamentoSubItemDto> subitens;
    double desconto = 0;
    double acrescimo = 0;
    bool cancelado = false;
    std::optional<QString> observacoes;
};

struct OrdemPagamentoTaxaDto {
    std::optional<int> id;
    std::optional<int> idOrdemPagamento;
    QString nome;
    double valor = 0;
};

// The card transaction of a payment taken on an order (the service's name, kept).
struct OrdemPamentoTransacaoDto {
    std::optional<int> id;
    std::optional<int> idPagamento;
    QString idTransacaoPOS;
    QString codigoAutorizacao;
    std::optional<QString> codigoTransacao;
    double valor = 0;
    QString nsu;
    // Read by value (1 à vista, 2 lojista, 3 emissor); missing or unknown: none.
    std::optional<posquin::EnumTipoParcelamentoPos> tipoParcelamento;
    int parcelas = 0;
    QString cnpjInstituicaoFinanceira;
    QString nomeAdquirente;
    int bandeiraCartao = 0;
    std::optional<QString> serialDispositivo;
};

// A payment taken on an order, as the service reports it.
struct OrdemPagamentoPagamentoDto {
    std::optional<int> id;
    std::optional<int> idOrdemPagamento;
    std::optional<OrdemPamentoTransacaoDto> transacao;
    QString formaPagamento;
    double valor = 0;
    QDateTime dataHoraPagamento;
    std::optional<QDateTime> dataHoraCancelamento;
};

// A payment order: what this system sends to a card terminal through the payment-order service,
// and what the service answers (with the payments taken on the terminal).
struct OrdemPagamentoDto {
    std::optional<int> id;
    qint64 idPOS = 0;
    QDateTime dataHoraCriada;
    // Set once the order was paid in full ("dataHoraFinalizada", empty until then).
    std::optional<QDateTime> dataHoraFinalizada;
    QString titulo;
    QString subtitulo;
    std::optional<QString> nomeCliente;
    std::optional<QString> cpfCnpjCliente;
    std::optional<QString> enderecoCliente;
    std::optional<QString> telefoneCliente;
    QString observacoes;
    std::vector<OrdemPagamentoItemDto> itens;
    double desconto = 0;
    double acrescimo = 0;
    double total = 0;
    std::vector<OrdemPagamentoPagamentoDto> pagamentos;
    std::vector<OrdemPagamentoTaxaDto> taxas;
    // The receiving terminal's serial ("pos"."serial" in an answer).
    std::optional<QString> serialPOS;
    QByteArray json;
};
