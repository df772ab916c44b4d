/*
 * Writes the payment receipts: a sale's PIX payments, a PIX QR code, a card terminal transaction,
 * received store-credit instalments and the instalment booklet. Each build() works from the data
 * its constructor moved into members, writes line by line into the document's comprovante and
 * finally awaits imprimir(). Header blocks and the QR code are asynchronous, so their tasks are
 * awaited before the next line is written. Three receipts end with ComprovanteRodapeBloco, which
 * cuts the paper; the QR code and the terminal receipt call cut() themselves.
 */
#include "shared/comprovante/documentos/comprovantes_pagamento.h"

#include <QCoro/QCoroTask>

#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/documentos/comprovante_cabecalho_bloco.h"
#include "shared/comprovante/documentos/comprovante_cliente_bloco.h"
#include "shared/comprovante/documentos/comprovante_rodape_bloco.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

using cupomaro::ComprovanteAlignment;
using DoubleExtension::money;
using DoubleExtension::moneyWithoutSymbol;

const cupomaro::TextOptions kCentroPagamento{.alignment = ComprovanteAlignment::center};

QString descricaoForma(const VendaFormaPagamentoDto& p)
{
    // A payment without a form gives an empty description, so its amount still prints.
    return p.formaPagamento ? FormaPagamento::descricao(*p.formaPagamento) : QString();
}

// An unset date gives an empty text, so the due-date label stays on the receipt with nothing after
// it.
QString data(const std::optional<QDateTime>& d) { return d ? DateTimeExtension::formattedOnlyDate(*d) : QString(); }

}  // namespace

// ---- PIX ----

ComprovantePix::ComprovantePix(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                               QList<VendaFormaPagamentoDto> pagamentos)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), venda_(std::move(venda)), pagamentos_(std::move(pagamentos))
{
}

QCoro::Task<void> ComprovantePix::build()
{
    cupomaro::IComprovante& c = *comprovante;
    ComprovanteCabecalhoSimplificadoNaoFiscalBloco cabecalho(c, dadosEmpresa, logoHabilitada);
    QCoro::Task<void> escrevendo = cabecalho.build();
    co_await std::move(escrevendo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("PIX"), kCentroPagamento);
    if (venda_.vendaCancelada == true) c.text(QStringLiteral("CANCELAMENTO"), kCentroPagamento);
    c.hr();
    c.text(QStringLiteral("VENDA ") + venda_.codigoVendaDisplay(), {.alignment = ComprovanteAlignment::center, .dobroAltura = fonteAumentada});
    double total = 0;
    int quantos = 0;
    for (const auto& p : pagamentos_) {
        // Leaves out other forms and payments marked as deleted. A payment with no form is skipped
        // too, since an empty optional differs from pix.
        if (p.formaPagamento != EnumFormaPagamento::pix || p.base.dataHoraDeletado) continue;
        c.textLeftAndRight(descricaoForma(p), moneyWithoutSymbol(p.valor));
        total += p.valor;
        ++quantos;
    }
    // A single payment already shows its amount, so the total appears from the second one on:
    // 10.00 and 15.50 give 25.50.
    if (quantos > 1) c.textLeftAndRight(QStringLiteral("TOTAL R$"), QString::number(DoubleExtension::toRound(total, 2), 'f', 2));
    // The sale's observation goes through the footer, which prints it only when set.
    ComprovanteRodapeBloco(c, false, venda_.observacao, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- PIX QR code ----

ComprovanteQrCodePix::ComprovanteQrCodePix(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, QString payload,
                                           int quantidade, int posicao, QString valor)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), payload_(std::move(payload)), quantidade_(quantidade),
      posicao_(posicao), valor_(std::move(valor))
{
}

QCoro::Task<void> ComprovanteQrCodePix::build()
{
    cupomaro::IComprovante& c = *comprovante;
    // No header block is used here, so build() itself clears and initialises the receipt before
    // the first line.
    c.clear();
    c.initialize();
    c.line();
    QCoro::Task<void> qr = c.qrCode(payload_, 200);
    // The caption and the amount belong under the code, so the code has to be finished first.
    co_await std::move(qr);
    // Tells apart the codes of a sale paid in several parts: position 2 of 3 prints "2/3".
    c.text(QStringLiteral("Pagamento PIX ") + QString::number(posicao_) + QLatin1Char('/') + QString::number(quantidade_), kCentroPagamento);
    // The amount arrives as ready text and is printed without formatting.
    c.text(valor_, kCentroPagamento);
    c.cut();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- terminal transaction ----

ComprovanteTransacaoPOS::ComprovanteTransacaoPOS(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                                 VendaFormaPagamentoDto pagamento)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), pagamento_(std::move(pagamento))
{
}

QCoro::Task<void> ComprovanteTransacaoPOS::build()
{
    // Checked before anything is written, so a payment without a transaction prints nothing. As
    // this is a coroutine, the caller gets the exception on awaiting the task.
    if (!pagamento_.transacao) throw AppException(QStringLiteral("Transação não informada"));
    const VendaFormaPagamentoTransacaoDto& t = *pagamento_.transacao;
    const bool cancelada = t.cancelada();
    cupomaro::IComprovante& c = *comprovante;
    ComprovanteCabecalhoSimplificadoNaoFiscalBloco cabecalho(c, dadosEmpresa, logoHabilitada);
    QCoro::Task<void> escrevendo = cabecalho.build();
    co_await std::move(escrevendo);
    c.text(dadosEmpresa.cpfCnpj.value_or(QString()), kCentroPagamento);
    if (cancelada) {
        c.hr(QStringLiteral("="));
        c.text(QStringLiteral("CANCELAMENTO"), kCentroPagamento);
    }
    c.hr();
    const QString descricao = descricaoForma(pagamento_);
    const QString valor = money(pagamento_.valor);
    // Below 1 there is no instalment text, and the division is not evaluated, so a count of 0 does
    // not divide by zero. A payment of 90.00 in 3 parts gives "3x " and 30.00.
    const QString parcelas =
        t.parcela < 1 ? QString() : QString::number(t.parcela) + QStringLiteral("x ") + money(pagamento_.valor / t.parcela);
    if (cancelada) c.text(descricao + QLatin1Char(' ') + valor, {.bold = true});
    else c.textLeftAndRight(descricao, valor, {.bold = true});
    if (!isNullOrWhiteSpace(parcelas)) c.text(parcelas);
    if (!cancelada) c.hr();
    c.textLeftAndRight(QStringLiteral("AUT ") + t.codigoAutorizacao,
                       pagamento_.bandeiraCartao ? BandeiraCartao::descricao(*pagamento_.bandeiraCartao) : QString());
    // A cancelled transaction shows when it was deleted, another one when it took place. If that
    // time is unset, the payment's creation time is used, and if that is unset too, only the label
    // prints.
    std::optional<QDateTime> quando = cancelada ? t.base.dataHoraDeletado : t.dataHoraTransacao;
    if (!quando) quando = pagamento_.base.dataHoraCriado;
    c.text(QStringLiteral("Data/Hora ") + (quando ? DateTimeExtension::formattedOnlyShortDateTime(*quando) : QString()));
    if (t.serialPagamentoIntegradoAplicativo) c.text(QStringLiteral("ID ") + *t.serialPagamentoIntegradoAplicativo);
    // Cuts directly instead of using the footer block, so this receipt carries neither the
    // non-fiscal notice nor the printing time of that block.
    c.cut();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- store-credit settlements ----

ComprovanteRecebimento::ComprovanteRecebimento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), venda_(std::move(venda))
{
}

QCoro::Task<void> ComprovanteRecebimento::build()
{
    cupomaro::IComprovante& c = *comprovante;
    ComprovanteCabecalhoBloco cabecalho(c, dadosEmpresa, logoHabilitada, false);
    QCoro::Task<void> escrevendo = cabecalho.build();
    co_await std::move(escrevendo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("RECEBIMENTO DE CREDIÁRIO"), kCentroPagamento);
    c.hr();
    if (venda_.cliente) ComprovanteClienteBloco(c, *venda_.cliente).build();
    c.text(QStringLiteral("Parcelas Recebidas"), kCentroPagamento);
    c.hr(QStringLiteral("="));
    for (const auto& r : venda_.recebimentosPagamentos) {
        const ContaPagarReceberDto& conta = r.contaPagarReceber;
        c.text(QStringLiteral("Documento.....: ") + conta.documento.value_or(QString()));
        c.text(QStringLiteral("Vencimento....: ") + data(conta.vencimento));
        // The original amount appears only when it differs from the net one, and interest and fine
        // only when positive. With valor 100.00, jurosReais 2.00, multaReais 0 and valorLiquido
        // 102.00, the original, the interest and the final amount print, but no fine.
        if (r.valor != r.valorLiquido) c.text(QStringLiteral("Valor original: ") + moneyWithoutSymbol(r.valor));
        if (r.jurosReais > 0) c.text(QStringLiteral("Juros.........: ") + moneyWithoutSymbol(r.jurosReais));
        if (r.multaReais > 0) c.text(QStringLiteral("Multa.........: ") + moneyWithoutSymbol(r.multaReais));
        c.text(QStringLiteral("Valor.........: ") + moneyWithoutSymbol(r.valorLiquido));
        c.hr();
    }
    // Taken from the sale as it stands, not summed from the instalments above; the change below is
    // worked out from the same figure.
    c.textLeftAndRight(QStringLiteral("TOTAL R$"), moneyWithoutSymbol(venda_.valorTotalLiquidoRecebimentos));
    c.textLeftAndRight(QStringLiteral("Forma pagamento"), QStringLiteral("Valor Pago"));
    double pago = 0;
    for (const auto& p : venda_.pagamento.formasPagamento) {
        // Forms that received nothing towards the instalments are neither listed nor counted in
        // the change.
        if (p.valorRecebimento <= 0) continue;
        c.textLeftAndRight(descricaoForma(p), moneyWithoutSymbol(p.valorRecebimento));
        pago += p.valorRecebimento;
    }
    // Payments of 50.00 and 60.00 against 103.00 give 7.00 of change. Rounding to cents first
    // keeps a floating-point residue from printing a change line of zero, and a payment short of
    // the total gives a negative result and no line.
    const double troco = DoubleExtension::toRound(pago - venda_.valorTotalLiquidoRecebimentos, 2);
    if (troco > 0) c.textLeftAndRight(QStringLiteral("TROCO R$"), moneyWithoutSymbol(troco));
    ComprovanteRodapeBloco(c, false, std::nullopt, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- store-credit booklet ----

ComprovanteCrediario::ComprovanteCrediario(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                                           QList<ContaPagarReceberDto> contas)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), venda_(std::move(venda)), contas_(std::move(contas))
{
}

QCoro::Task<void> ComprovanteCrediario::build()
{
    double total = 0;
    for (const auto& conta : contas_) total += conta.valor;
    cupomaro::IComprovante& c = *comprovante;
    // From 48 columns up each instalment is one row under a heading; narrower paper gets three
    // labelled lines per instalment, with a rule after each.
    const bool largo = c.numeroColunas() >= 48;
    ComprovanteCabecalhoBloco cabecalho(c, dadosEmpresa, logoHabilitada, false);
    QCoro::Task<void> escrevendo = cabecalho.build();
    co_await std::move(escrevendo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("CARNÊ DE PAGAMENTO"), kCentroPagamento);
    c.hr();
    if (venda_.cliente) ComprovanteClienteBloco(c, *venda_.cliente).build();
    if (largo) {
        c.textLeftAndRight(QStringLiteral("Documento Vencimento"), QStringLiteral("Valor"));
        c.hr(QStringLiteral("="));
    }
    for (const auto& conta : contas_) {
        const QString documento = conta.documento.value_or(QString());
        if (largo) {
            c.textLeftAndRight(documento + QStringLiteral("  ") + data(conta.vencimento), moneyWithoutSymbol(conta.valor));
        } else {
            c.text(QStringLiteral("Documento.: ") + documento);
            c.text(QStringLiteral("Vencimento: ") + data(conta.vencimento));
            c.text(QStringLiteral("Valor.....: ") + moneyWithoutSymbol(conta.valor));
            c.hr();
        }
    }
    // The narrow layout has already closed its last instalment with a rule, so only the wide table
    // needs one here.
    if (largo) c.hr();
    // Counts all the entries of contas_, the same ones that make up the total.
    c.textLeftAndRight(QStringLiteral("Parcelas"), QString::number(contas_.size()));
    c.textLeftAndRight(QStringLiteral("TOTAL R$"), moneyWithoutSymbol(total));
    ComprovanteRodapeBloco(c, false, venda_.observacao, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}
