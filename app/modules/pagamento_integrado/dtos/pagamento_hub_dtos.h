#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/ordem_pagamento/dtos/dispositivo_pos_vinculado.h"
#include "modules/pagamento_integrado/dtos/cliente_hub_dto.h"

// The payloads exchanged with the payment hub. Each is written with its keys in a fixed order;
// what is read is untrusted: every key is checked for its type, and a required one missing or
// of another type makes the whole message unreadable (AppException, naming the key only).

enum class EnumStatusAplicativoHub : int { desconhecido = 0, disponivel = 1, ocupado = 2 };
enum class EnumTipoParcelamentoPos : int { aVista = 1, parceladoLojista = 2, parceladoEmissor = 3 };
enum class EnumFormaPagamentoPos : int { cartaoCredito = 1, pix = 3, cartaoDebito = 4, valeAlimentacao = 5, valeRefeicao = 6 };

namespace StatusAplicativoHub {
// An unknown value reads as `desconhecido`.
EnumStatusAplicativoHub getByValue(int valor);
QString descricao(EnumStatusAplicativoHub s);
}  // namespace StatusAplicativoHub
namespace TipoParcelamentoPos {
std::optional<EnumTipoParcelamentoPos> getByValue(int valor);
QString descricao(EnumTipoParcelamentoPos t);
QString dica(EnumTipoParcelamentoPos t);  // empty for "À vista"
}  // namespace TipoParcelamentoPos
namespace FormaPagamentoPos {
std::optional<EnumFormaPagamentoPos> getByValue(int valor);
QString descricao(EnumFormaPagamentoPos f);
}  // namespace FormaPagamentoPos

// The charge request ("SolicitarPagamento", "AbortarPagamento").
struct PagamentoHubDto {
    QString serialPOS;
    std::optional<QString> serialCliente;
    QString origemConexaoId;
    double valor = 0;
    int tipo = 0;  // the sale's form of payment
    QString codigoExterno;
    std::optional<EnumTipoParcelamentoPos> tipoParcelamento;
    int numeroParcelas = 1;
    std::optional<PDVHubDto> pdv;

    QByteArray toJson() const;
};

// A card transaction as the terminal reports it ("PagamentoEfetuado", "PagamentoExcluido").
struct TransacaoHubDto {
    std::optional<QString> serialPOS;
    std::optional<QString> serialCliente;
    std::optional<QString> origemConexaoId;
    double valor = 0;
    QString id;
    QString codigoAutorizacao;
    std::optional<QString> codigoTransacao;
    QString nsu;
    std::optional<EnumTipoParcelamentoPos> tipoParcelamento;
    int parcelas = 1;
    QString nomeAdquirente;
    int bandeiraCartao = 0;
    QString codigoExterno;
    QString cnpjInstituicaoFinanceira;
    std::optional<QDateTime> dataHoraCancelada;
    QDateTime dataHoraCriado;
    std::optional<EnumFormaPagamentoPos> tipo;
    std::optional<PDVHubDto> pdv;
    std::optional<QString> serialDispositivo;

    QByteArray toJson() const;
    static TransacaoHubDto fromJson(const QByteArray& json);
};

// A terminal just announced by the hub ("POSVinculado").
struct POSHubDto : IDispositivoPOSVinculado {
    QString nome;
    EnumStatusAplicativoHub status = EnumStatusAplicativoHub::desconhecido;
    QString serial;
    bool possuiPixPos = false;

    QString nomeDispositivo() const override { return nome; }
    QString serialDispositivo() const override { return serial; }
    bool possuiPix() const override { return possuiPixPos; }
    bool deletado() const override { return false; }

    QByteArray toJson() const;
    static POSHubDto fromJson(const QByteArray& json);
};

// The pairing request ("VincularPOS").
struct VinculacaoHubDto {
    ClienteHubDto cliente;
    QString codigoVinculacao;
    QByteArray toJson() const;
};

struct StatusPagamentoHubDto {
    QString mensagem;
    static StatusPagamentoHubDto fromJson(const QByteArray& json);
};
struct PagamentoAvisoHubDto {
    QString mensagem;
    QString titulo;
    QString codigo;
    static PagamentoAvisoHubDto fromJson(const QByteArray& json);
};
struct PagamentoErroHubDto {
    QString mensagem;
    static PagamentoErroHubDto fromJson(const QByteArray& json);
};

namespace ClienteHubJson {
QByteArray toJson(const ClienteHubDto& cliente);
}
