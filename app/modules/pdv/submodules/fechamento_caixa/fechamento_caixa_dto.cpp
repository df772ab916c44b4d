/*
 * Gives the cash-session types their labels, display texts and sums. Amounts stay signed, so plain
 * addition already deducts change and withdrawals. The two summing functions work on individual
 * operations, while valorTotal() and valorDe() read the stored totals per form; neither side
 * updates the other.
 */
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"

#include <algorithm>
#include <array>

#include "shared/sqflite/db_time.h"

QString TipoOperacaoFechamentoCaixa::descricao(TipoOperacaoFechamentoCaixaEnum tipo)
{
    switch (tipo) {
    case TipoOperacaoFechamentoCaixaEnum::venda: return QStringLiteral("Negociação");
    case TipoOperacaoFechamentoCaixaEnum::sangria: return QStringLiteral("Sangria");
    case TipoOperacaoFechamentoCaixaEnum::suprimento: return QStringLiteral("Suprimento");
    }
    return {};
}

std::optional<TipoOperacaoFechamentoCaixaEnum> TipoOperacaoFechamentoCaixa::getByDescription(const QString& texto)
{
    // The match is exact, accents and case included: "Negociação" gives venda, but "venda" gives
    // nullopt.
    for (auto t : {TipoOperacaoFechamentoCaixaEnum::venda, TipoOperacaoFechamentoCaixaEnum::sangria,
                   TipoOperacaoFechamentoCaixaEnum::suprimento})
        if (descricao(t) == texto) return t;
    return std::nullopt;
}

QString TipoOperacaoFechamentoCaixa::toString(TipoOperacaoFechamentoCaixaEnum tipo)
{
    // Indexed by the enum's numeric value, so the names must follow its declaration order and grow
    // with it.
    constexpr const char* kNomes[] = {"venda", "sangria", "suprimento"};
    return QStringLiteral("TipoOperacaoFechamentoCaixaEnum.") + QString::fromLatin1(kNomes[static_cast<int>(tipo)]);
}

std::optional<QDateTime> FechamentoCaixaOperacaoItem::dataHoraCriado() const { return DbTime::parse(dataHoraCriadoTexto); }

void FechamentoCaixaOperacaoItem::setDataHoraCriado(const std::optional<QDateTime>& quando)
{
    dataHoraCriadoTexto = quando ? DbTime::toText(*quando) : QString();
}

QString FechamentoCaixaOperacaoItem::getDescricao() const
{
    QString out;
    // A negative sale line is change handed back: valor -5 with identifier "1.25" reads "Troco da
    // Negociação: 1.25". A withdrawal is negative too but keeps its plain label.
    if (valor < 0 && tipoOperacao == TipoOperacaoFechamentoCaixaEnum::venda) out = QStringLiteral("Troco da ");
    out += TipoOperacaoFechamentoCaixa::descricao(tipoOperacao);
    if (possuiIdentificador()) out += QStringLiteral(": ") + *identificadorVenda;
    return out;
}

QString FechamentoCaixaOperacaoItem::getParcelasToDisplay() const
{
    // Missing, 0 and 1 all give an empty text; 2 gives "em 2X".
    if (!parcela || *parcela < 2) return {};
    return QStringLiteral("em %1X").arg(*parcela);
}

std::vector<FechamentoCaixaOperacaoItem>
FechamentoCaixaOperacaoFactory::operacoesEmDinheiroSomadas(const std::vector<FechamentoCaixaOperacaoItem>& operacoes)
{
    // One pass in the order each kind first occurs, then the kinds without cash operations at zero.
    std::vector<FechamentoCaixaOperacaoItem> out;
    // Index in `out` of each kind's line, -1 until it exists. Cash operations suprimento 50, venda
    // 30, suprimento 20 give suprimento 70, venda 30, then sangria 0. A new kind needs a larger
    // array.
    std::array<int, 3> posicao{-1, -1, -1};
    auto somar = [&](TipoOperacaoFechamentoCaixaEnum tipo, double valor) {
        int& p = posicao[size_t(tipo)];
        if (p >= 0) {
            out[size_t(p)].valor += valor;
            return;
        }
        // Taken before push_back, so it is the index the new line will get; `p` is a reference,
        // which records it in `posicao`.
        p = int(out.size());
        FechamentoCaixaOperacaoItem linha;
        linha.tipoOperacao = tipo;
        linha.valor = valor;
        out.push_back(linha);
    };
    for (const auto& op : operacoes)
        if (op.formaPagamento == EnumFormaPagamento::dinheiro) somar(op.tipoOperacao, op.valor);
    for (auto t : {TipoOperacaoFechamentoCaixaEnum::venda, TipoOperacaoFechamentoCaixaEnum::suprimento,
                   TipoOperacaoFechamentoCaixaEnum::sangria})
        if (posicao[size_t(t)] < 0) somar(t, 0);
    return out;
}

std::vector<FechamentoCaixaOperacaoItem>
FechamentoCaixaOperacaoFactory::operacoesCartaoCreditoSomadas(const std::vector<FechamentoCaixaOperacaoItem>& operacoes)
{
    std::vector<FechamentoCaixaOperacaoItem> out;
    for (auto tipo : FormaPagamentoCartaoCredito::kTodas) {
        FechamentoCaixaOperacaoItem linha;
        linha.formaPagamento = EnumFormaPagamento::cartaoCredito;
        linha.tipoParcelamento = tipo;
        // An operation without tipoParcelamento equals none of the kinds and adds to no line.
        for (const auto& op : operacoes)
            if (op.formaPagamento == EnumFormaPagamento::cartaoCredito && op.tipoParcelamento == tipo) linha.valor += op.valor;
        out.push_back(linha);
    }
    return out;
}

FechamentoCaixaDto FechamentoCaixaDto::novo(const QString& idDispositivo, const QDateTime& agora)
{
    FechamentoCaixaDto d;
    // dataFechamento stays unset, which is what makes aberto() true.
    d.idDispositivo = idDispositivo;
    d.dataAbertura = agora;
    return d;
}

double FechamentoCaixaDto::valorTotal() const
{
    double total = 0;
    for (const auto& f : fechamentoCaixaFormaPagamentos) total += f.valor;
    return total;
}

std::optional<double> FechamentoCaixaDto::valorDe(EnumFormaPagamento forma) const
{
    for (const auto& f : fechamentoCaixaFormaPagamentos)
        if (f.formaPagamento == forma) return f.valor;
    // Tells a form without a stored total from one whose total is 0.
    return std::nullopt;
}
