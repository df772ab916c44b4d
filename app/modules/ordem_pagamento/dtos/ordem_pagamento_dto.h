#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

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

// A payment order: what this system sends to a card terminal through the payment-order service,
// and what the service answers. An answer is also kept whole (`json`) for the payment page, which
// turns its payments into payments of the sale.
struct OrdemPagamentoDto {
    std::optional<int> id;
    int idPOS = 0;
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
    std::vector<OrdemPagamentoTaxaDto> taxas;
    // The receiving terminal's serial ("pos"."serial" in an answer).
    std::optional<QString> serialPOS;
    QByteArray json;
};
