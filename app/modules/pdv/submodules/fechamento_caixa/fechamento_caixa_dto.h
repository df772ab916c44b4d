#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "shared/dtos/base_dto_fields.h"

// The kind of a cash-session movement, in display order.
enum class TipoOperacaoFechamentoCaixaEnum { venda, sangria, suprimento };

namespace TipoOperacaoFechamentoCaixa {
QString descricao(TipoOperacaoFechamentoCaixaEnum tipo);
std::optional<TipoOperacaoFechamentoCaixaEnum> getByDescription(const QString& texto);
QString toString(TipoOperacaoFechamentoCaixaEnum tipo);
}  // namespace TipoOperacaoFechamentoCaixa

// One signed money movement of a session: payments and deposits positive, change and withdrawals
// negative. Gathered from its sources each time a session is loaded; never stored.
struct FechamentoCaixaOperacaoItem {
    TipoOperacaoFechamentoCaixaEnum tipoOperacao = TipoOperacaoFechamentoCaixaEnum::venda;
    std::optional<QString> identificadorVenda;
    // Kept as stored (a session reads thousands of them); read it through dataHoraCriado().
    QString dataHoraCriadoTexto;
    EnumFormaPagamento formaPagamento = EnumFormaPagamento::dinheiro;
    double valor = 0;
    std::optional<EnumFormaPagamentoCartaoCredito> tipoParcelamento;
    std::optional<int> parcela;

    // When the payment, deposit or withdrawal was created (local time).
    std::optional<QDateTime> dataHoraCriado() const;
    void setDataHoraCriado(const std::optional<QDateTime>& quando);

    bool possuiIdentificador() const { return identificadorVenda && !identificadorVenda->isEmpty(); }
    // "Troco da Negociação: 1.25", "Sangria", ...
    QString getDescricao() const;
    // "em 3X"; empty below 2 instalments.
    QString getParcelasToDisplay() const;
};

// Every source whose rows move money in the drawer. The end of the period comes first. The
// period runs from `inicio` up to but not including `fim`: a session closed at the very
// millisecond the next one opened leaves each operation in one of them only.
class IFechamentoCaixaOperacao {
public:
    virtual ~IFechamentoCaixaOperacao() = default;
    virtual std::vector<FechamentoCaixaOperacaoItem> getOperacoesByPeriod(const QDateTime& fim, const QDateTime& inicio,
                                                                          const std::optional<QString>& idDispositivo) const = 0;
};

namespace FechamentoCaixaOperacaoFactory {
// Exactly three cash lines, one per kind: those present first, in order of first occurrence.
std::vector<FechamentoCaixaOperacaoItem> operacoesEmDinheiroSomadas(const std::vector<FechamentoCaixaOperacaoItem>& operacoes);
// Exactly three credit-card lines: aVista, parcelado, indefinido.
std::vector<FechamentoCaixaOperacaoItem> operacoesCartaoCreditoSomadas(const std::vector<FechamentoCaixaOperacaoItem>& operacoes);
}  // namespace FechamentoCaixaOperacaoFactory

// A session's stored total for one form of payment.
struct FechamentoCaixaFormaPagamentoDto {
    BaseDtoFields base;
    EnumFormaPagamento formaPagamento = EnumFormaPagamento::dinheiro;
    double valor = 0;
    QString idFechamentoCaixa;
    QString idDispositivo;

    void setParentId(const QString& id) { idFechamentoCaixa = id; }
};

// One opening-to-closing period of a device's cash register.
struct FechamentoCaixaDto : ISincTriggerDto {
    BaseDtoFields base;
    QDateTime dataAbertura;
    std::optional<QDateTime> dataFechamento;
    std::vector<FechamentoCaixaFormaPagamentoDto> fechamentoCaixaFormaPagamentos;
    // Loaded by the service, never written.
    std::vector<FechamentoCaixaOperacaoItem> operacoes;

    static FechamentoCaixaDto novo(const QString& idDispositivo, const QDateTime& agora = QDateTime::currentDateTime());
    bool aberto() const { return !dataFechamento.has_value(); }
    double valorTotal() const;
    std::optional<double> valorDe(EnumFormaPagamento forma) const;
    std::vector<FechamentoCaixaOperacaoItem> operacoesCartaoCreditoSomadas() const
    {
        return FechamentoCaixaOperacaoFactory::operacoesCartaoCreditoSomadas(operacoes);
    }
    std::vector<FechamentoCaixaOperacaoItem> operacoesEmDinheiroSomadas() const
    {
        return FechamentoCaixaOperacaoFactory::operacoesEmDinheiroSomadas(operacoes);
    }
};

// What the dashboard shows of this device's latest session.
struct TotaisCaixaAtual {
    std::optional<QDateTime> dataAbertura;
    std::optional<QDateTime> dataFechamento;
    double valorTotal = 0;
};
