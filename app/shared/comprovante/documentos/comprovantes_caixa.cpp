/*
 * Builds the cash register's four receipts: each build() writes a header, its own lines and the
 * footer block, then awaits imprimir(). All of them write through the document's one comprovante
 * object, so the order of calls sets the order of the lines, and the header task is awaited before
 * the body starts. The footer block cuts the paper, so body lines belong before it. Amounts come
 * from the closing data or the constructor; the only sums made here are the closing report's total
 * and its credit-card check. Three receipts share cabecalhoPadrao(), while the cancellation uses
 * the simplified non-fiscal header.
 */
#include "shared/comprovante/documentos/comprovantes_caixa.h"

#include <cmath>

#include <QCoro/QCoroTask>

#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/documentos/comprovante_cabecalho_bloco.h"
#include "shared/comprovante/documentos/comprovante_rodape_bloco.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

using cupomaro::ComprovanteAlignment;
using DoubleExtension::money;
using DoubleExtension::moneyWithoutSymbol;

const cupomaro::TextOptions kCentroCaixa{.alignment = ComprovanteAlignment::center};

QCoro::Task<void> cabecalhoPadrao(ComprovanteDocumento& doc)
{
    // The block is a local of this coroutine, so it stays alive while its build() is suspended;
    // the task is awaited before this frame ends.
    ComprovanteCabecalhoBloco bloco(*doc.comprovante, doc.dadosEmpresa, doc.logoHabilitada, false);
    QCoro::Task<void> escrevendo = bloco.build();
    co_await std::move(escrevendo);
}

void dispositivo(cupomaro::IComprovante& c, const std::optional<QString>& nome)
{
    // An unset or blank name prints nothing, rather than a label with no value.
    if (nome && !isNullOrWhiteSpace(*nome)) c.text(QStringLiteral("Dispositivo: ") + *nome);
}

}  // namespace

// ---- closing report ----

ComprovanteFechamentoCaixa::ComprovanteFechamentoCaixa(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                                       FechamentoCaixaDto fechamento, std::optional<QString> nomeDispositivo)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), fechamento_(std::move(fechamento)),
      dispositivo_(std::move(nomeDispositivo))
{
}

// The coroutine reads fechamento_ and dispositivo_ after its first suspension, so the object must
// outlive the returned task.
QCoro::Task<void> ComprovanteFechamentoCaixa::build()
{
    cupomaro::IComprovante& c = *comprovante;
    QCoro::Task<void> topo = cabecalhoPadrao(*this);
    co_await std::move(topo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("FECHAMENTO DE CAIXA"), kCentroCaixa);
    c.hr();
    c.text(QStringLiteral("Abertura: ") + DateTimeExtension::formatted(fechamento_.dataAbertura));
    // An unset dataFechamento leaves the label with nothing after it; the conference receipt
    // prints a dash in that case.
    c.text(QStringLiteral("Fechamento: ") +
           (fechamento_.dataFechamento ? DateTimeExtension::formatted(*fechamento_.dataFechamento) : QString()));
    c.line();
    dispositivo(c, dispositivo_);
    c.hr();
    c.text(QStringLiteral("Totais em caixa"), kCentroCaixa);
    // Summed from the single operations, not from the amounts per form; it only decides below
    // whether the credit breakdown is printed.
    double creditoTotal = 0;
    for (const auto& op : fechamento_.operacoes)
        if (op.formaPagamento == EnumFormaPagamento::cartaoCredito) creditoTotal += op.valor;
    // Only each form's own amount enters the total, not the indented lines under it. With cash
    // 100.00 broken down as 80.00 and 20.00, and credit 50.00, the total is 150.00.
    double total = 0;
    for (const auto& f : fechamento_.fechamentoCaixaFormaPagamentos) {
        c.textLeftAndRight(FormaPagamento::descricao(f.formaPagamento), moneyWithoutSymbol(f.valor));
        total += f.valor;
        if (f.formaPagamento == EnumFormaPagamento::dinheiro)
            for (const auto& linha : fechamento_.operacoesEmDinheiroSomadas())
                c.textLeftAndRight(QStringLiteral("   ") + TipoOperacaoFechamentoCaixa::descricao(linha.tipoOperacao),
                                   moneyWithoutSymbol(linha.valor));
        // Rounding to cents keeps floating-point residue from opening the breakdown: 0.1 + 0.2 -
        // 0.3 leaves a tiny positive double, which rounds to 0. Operations of 50.00 and -50.00
        // also cancel out and print no breakdown. Each summed line must carry a tipoParcelamento,
        // because it is dereferenced.
        if (f.formaPagamento == EnumFormaPagamento::cartaoCredito && DoubleExtension::toRound(creditoTotal, 2) > 0)
            for (const auto& linha : fechamento_.operacoesCartaoCreditoSomadas())
                c.textLeftAndRight(QStringLiteral("   ") + FormaPagamentoCartaoCredito::descricao(*linha.tipoParcelamento),
                                   moneyWithoutSymbol(linha.valor));
    }
    c.line();
    c.textLeftAndRight(QStringLiteral("TOTAL R$"), moneyWithoutSymbol(total));
    // No test mark and no observation are passed. This call cuts the paper, so new report lines go
    // above it.
    ComprovanteRodapeBloco(c, false, std::nullopt, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- conference of one form ----

ComprovanteConferenciaDeCaixa::ComprovanteConferenciaDeCaixa(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                                             FechamentoCaixaDto fechamento, EnumFormaPagamento formaPagamento,
                                                             std::optional<QString> nomeDispositivo)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), fechamento_(std::move(fechamento)), forma_(formaPagamento),
      dispositivo_(std::move(nomeDispositivo))
{
}

QCoro::Task<void> ComprovanteConferenciaDeCaixa::build()
{
    cupomaro::IComprovante& c = *comprovante;
    QCoro::Task<void> topo = cabecalhoPadrao(*this);
    co_await std::move(topo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("CONFERÊNCIA DE CAIXA"), kCentroCaixa);
    c.hr();
    c.text(QStringLiteral("Início: ") + DateTimeExtension::formatted(fechamento_.dataAbertura));
    c.text(QStringLiteral("Final: ") +
           (fechamento_.dataFechamento ? DateTimeExtension::formatted(*fechamento_.dataFechamento) : QStringLiteral("-")));
    c.text(QStringLiteral("Forma de pagamento: ") + FormaPagamento::descricao(forma_));
    c.line();
    dispositivo(c, dispositivo_);
    c.hr();
    c.text(QStringLiteral("Operações"), kCentroCaixa);
    c.hr();
    // Prints each operation without comparing its form with forma_, so a mixed list would show
    // them all while the total below stays that of forma_ alone.
    for (const auto& op : fechamento_.operacoes) {
        // The creation time is optional; without it the left column stays empty and the amount
        // still prints.
        const auto criado = op.dataHoraCriado();
        c.textLeftAndRight(criado ? DateTimeExtension::formatted(*criado) : QString(), moneyWithoutSymbol(op.valor));
        c.text(op.getDescricao());
        // The instalment line needs all three conditions: credit is the conferred form, the
        // operation has an instalment type, and that type is not indefinido.
        if (forma_ == EnumFormaPagamento::cartaoCredito && op.tipoParcelamento &&
            *op.tipoParcelamento != EnumFormaPagamentoCartaoCredito::indefinido)
            c.text(FormaPagamentoCartaoCredito::descricao(*op.tipoParcelamento) + QLatin1Char(' ') + op.getParcelasToDisplay());
        c.hr();
    }
    c.line();
    // The total is the amount the closing holds for this form, not a sum of the operations listed
    // above. The first match wins, and a form with no entry prints zero.
    double total = 0;
    for (const auto& f : fechamento_.fechamentoCaixaFormaPagamentos)
        if (f.formaPagamento == forma_) {
            total = f.valor;
            break;
        }
    c.textLeftAndRight(QStringLiteral("TOTAL R$"), moneyWithoutSymbol(total));
    ComprovanteRodapeBloco(c, false, std::nullopt, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- withdrawal or deposit ----

ComprovanteSangriaSuprimento::ComprovanteSangriaSuprimento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                                           double valor, std::optional<QString> observacao)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), valor_(valor), observacao_(std::move(observacao))
{
}

// Only the sign decides: -50 gives "Sangria", while 50 and also 0 give "Suprimento".
QString ComprovanteSangriaSuprimento::title() const { return valor_ < 0 ? QStringLiteral("Sangria") : QStringLiteral("Suprimento"); }

// title() already tells the direction, so the sign is dropped: -50 is shown as 50.
QString ComprovanteSangriaSuprimento::valorDisplay() const { return money(std::fabs(valor_)); }

QCoro::Task<void> ComprovanteSangriaSuprimento::build()
{
    cupomaro::IComprovante& c = *comprovante;
    QCoro::Task<void> topo = cabecalhoPadrao(*this);
    co_await std::move(topo);
    c.hr(QStringLiteral("="));
    c.text(title().toUpper(), kCentroCaixa);
    c.hr();
    c.textLeftAndRight(QStringLiteral("Dinheiro"), valorDisplay());
    // The observation is written in the body under its own rule, which is why the footer below
    // receives none.
    if (observacao_) {
        c.hr();
        c.text(QStringLiteral("Observação: ") + *observacao_);
    }
    ComprovanteRodapeBloco(c, false, std::nullopt, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- cancelled withdrawal or deposit ----

ComprovanteCancelamentoSangriaSuprimento::ComprovanteCancelamentoSangriaSuprimento(DadosEmpresaDto empresa,
                                                                                   ImpressoraConfigDto impressora, bool logo,
                                                                                   double valor, std::optional<QString> motivoExclusao)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), valor_(valor), motivo_(std::move(motivoExclusao))
{
}

QCoro::Task<void> ComprovanteCancelamentoSangriaSuprimento::build()
{
    cupomaro::IComprovante& c = *comprovante;
    ComprovanteCabecalhoSimplificadoNaoFiscalBloco cabecalho(c, dadosEmpresa, logoHabilitada);
    QCoro::Task<void> topo = cabecalho.build();
    co_await std::move(topo);
    c.hr(QStringLiteral("="));
    // Follows the same sign rule as ComprovanteSangriaSuprimento::title(), so zero counts as
    // "Suprimento"; change both together.
    c.text((QStringLiteral("Cancelamento DE ") + (valor_ < 0 ? QStringLiteral("Sangria") : QStringLiteral("Suprimento"))).toUpper(), kCentroCaixa);
    c.hr();
    c.textLeftAndRight(QStringLiteral("Valor"), money(valor_));
    // Both an unset and an empty reason are left out, so the label does not stand alone.
    if (motivo_ && !motivo_->isEmpty()) c.text(QStringLiteral("Motivo: ") + *motivo_);
    ComprovanteRodapeBloco(c, false, std::nullopt, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}
