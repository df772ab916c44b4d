/*
 * Builds the contents of three receipt documents: the delivery conference, the cash closing and
 * the totals by form of payment. Each body fills an ordered list of blocks, starting with its
 * title. The two cash documents share the helpers at the top, which print a form of payment, break
 * cash and credit card down into their operations, and close with a total. File names combine a
 * fixed prefix with the stamp from `carimbo`.
 */
#include "shared/reports/pdf/receipt/receipt_caixa.h"

#include "shared/reports/pdf/receipt/receipt_venda.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"


namespace ReceiptPdf {
namespace {

// A missing date and an invalid one both give empty text, so callers can append the result to a
// label without a check.
QString dataHora(const std::optional<QDateTime>& d) { return d && d->isValid() ? DateTimeExtension::formatted(*d) : QString(); }

// Moves the blocks to the end of `out` in their order; `mais` is taken by value and used up.
void acrescentar(Blocos& out, Blocos mais)
{
    for (BlocoPtr& b : mais) out.push_back(std::move(b));
}

// The breakdown lines under a form of payment: inset 25 pt on the left.
BlocoPtr detalhe(Blocos linhas, double direita = 0) { return margem(coluna(std::move(linhas)), 25, 0, direita, 0); }

// A form of payment's own line, at the default size.
BlocoPtr linhaForma(const QString& rotulo, const QString& valor) { return linhaRotulo(rotulo, valor, {}, 0, 0); }
// One line of its breakdown.
BlocoPtr linhaDetalhe(const QString& rotulo, const QString& valor) { return linhaRotulo(rotulo, valor, {Tamanho::linha}, 0, 3); }

// One line for each summed cash operation, including those whose value is 0; unlike the card
// lines, there is no test of the sum.
Blocos linhasDinheiro(const std::vector<FechamentoCaixaOperacaoItem>& operacoes)
{
    Blocos out;
    for (const auto& l : FechamentoCaixaOperacaoFactory::operacoesEmDinheiroSomadas(operacoes))
        out.push_back(linhaDetalhe(TipoOperacaoFechamentoCaixa::descricao(l.tipoOperacao), DoubleExtension::moneyWithoutSymbol(l.valor)));
    return out;
}

// The three credit-card lines, or nothing when they sum to 0 or less. The totals document
// leaves the undefined kind's line empty when it is exactly 0.
Blocos linhasCartaoCredito(const std::vector<FechamentoCaixaOperacaoItem>& operacoes, bool indefinidoZeroVazio)
{
    const auto linhas = FechamentoCaixaOperacaoFactory::operacoesCartaoCreditoSomadas(operacoes);
    double soma = 0;
    for (const auto& l : linhas) soma += l.valor;
    Blocos out;
    // The sum decides for the whole group: values of 30, 0 and 0 print three lines, while 0, 0 and
    // 0 print none. A negative sum hides the group too.
    if (soma <= 0) return out;
    for (const auto& l : linhas) {
        // An operation without an instalment kind counts as undefined, both for its label and for
        // the test below.
        const EnumFormaPagamentoCartaoCredito tipo = l.tipoParcelamento.value_or(EnumFormaPagamentoCartaoCredito::indefinido);
        // Empty text is pushed rather than nothing, so the group still has one entry for each
        // operation. With 30, 0 and an undefined 0, the third entry has neither label nor value.
        if (indefinidoZeroVazio && tipo == EnumFormaPagamentoCartaoCredito::indefinido && l.valor == 0)
            out.push_back(linhaDetalhe(QString(), QString()));
        else
            out.push_back(linhaDetalhe(FormaPagamentoCartaoCredito::descricao(tipo), DoubleExtension::moneyWithoutSymbol(l.valor)));
    }
    return out;
}

BlocoPtr linhaTotal(double valor)
{
    return coluna(blocos(espaco(10), linhaRotulo(QStringLiteral("TOTAL R$"), DoubleExtension::moneyWithoutSymbol(valor), {Tamanho::padrao, true})));
}

}  // namespace
}  // namespace ReceiptPdf

// --- delivery conference --------------------------------------------------------------------

QString EntregaCobrancaBloco::origem() const
{
    const VendaDelivery& d = delivery_;
    const bool temIFood = d.iFood.has_value();
    const bool temCatalogo = d.idCatalogoOnline && !d.idCatalogoOnline->isEmpty();
    // Neither source is present, so the result is empty and the caller prints a blank line. An
    // empty catalogue id counts as absent.
    if (!temIFood && !temCatalogo) return {};
    QStringList partes;
    // iFood wins when both sources are present.
    partes << (temIFood ? QStringLiteral("iFood") : QStringLiteral("Catálogo Online"));
    // An iFood order without its own code falls through to the catalogue code. An iFood order with
    // code 123 and no schedule gives "iFood | Código 123"; a missing catalogue code still adds an
    // empty part, so the text then ends in the separator.
    if (temIFood && !d.iFood->codigo.isEmpty()) partes << QStringLiteral("Código ") + d.iFood->codigo;
    else partes << d.codigoCatalogoOnline.value_or(QString());
    if (temIFood && d.iFood->agendado) partes << d.iFood->agendamentoDisplay();
    return partes.join(QStringLiteral(" | "));
}

ReceiptPdf::BlocoPtr EntregaCobrancaBloco::build() const
{
    using namespace ReceiptPdf;
    const VendaDelivery& d = delivery_;
    Blocos linhas;
    // Each text gets 3 points above and below, even when it is empty. The origin, the kind of
    // delivery and the moment of charging are thus added in every case, blank or not.
    const auto add = [&](const QString& t) { linhas.push_back(margem(texto(t, {Tamanho::linha}), 0, 3, 0, 3)); };
    add(origem());
    add(d.tipoEntrega ? EnumDeliveryHelper::descricao(*d.tipoEntrega) : QString());
    add(d.pagamento && d.pagamento->momentoCobranca ? EnumDeliveryHelper::descricao(*d.pagamento->momentoCobranca) : QString());
    if (d.pagamento) {
        const VendaDeliveryPagamento& p = *d.pagamento;
        // Records whether a payment line was printed, so that the 12-point gap follows only real
        // lines.
        bool escreveu = false;
        // Both conditions are needed for this line. The optionals are compared directly with a
        // value: an empty one equals none, so missing data makes the test false without a separate
        // check.
        if (d.tipoEntrega == EnumDeliveryTipoEntrega::entregaNoEndereco && p.momentoCobranca == EnumDeliveryMomentoCobranca::cobrancaNaEntrega) {
            add(QStringLiteral("Pagamento em ") + (p.formaPagamentoEntrega ? EnumDeliveryHelper::descricao(*p.formaPagamentoEntrega) : QString()));
            escreveu = true;
        }
        // Tested apart from the condition above, so a card brand can appear without the "Pagamento
        // em" line. A card without a brand prints nothing here, and the cash branch cannot match
        // it.
        if (p.formaPagamentoEntrega == EnumDeliveryFormaPagamentoEntrega::cartao && p.bandeiraCartao && notIsNullOrWhiteSpace(*p.bandeiraCartao)) {
            add(QStringLiteral("Bandeira ") + *p.bandeiraCartao);
            escreveu = true;
        } else if (p.formaPagamentoEntrega == EnumDeliveryFormaPagamentoEntrega::dinheiro && p.troco > 0 && pagamento_.valorTotalPago() == 0) {
            // The note to change is printed only while nothing has been paid on the sale; any
            // recorded payment total other than 0 leaves it out.
            add(QStringLiteral("Troco para ") + DoubleExtension::money(p.troco));
            escreveu = true;
        }
        if (escreveu) linhas.push_back(espaco(12));
    }
    return margem(coluna(std::move(linhas)), 8, 3, 8, 3);
}

ReceiptPdf::Blocos ReceiptConferenciaBody::build() const
{
    using namespace ReceiptPdf;
    Blocos out;
    // Only a pickup hides the customer's address. A sale without delivery data makes this false,
    // so the address is still asked for.
    const bool retirada = venda_.delivery && venda_.delivery->tipoEntrega == EnumDeliveryTipoEntrega::retiradaNoLocal;
    tituloEClienteDaVenda(out, QStringLiteral("CONFERÊNCIA - VENDA ") + venda_.codigoVendaDisplay(), venda_, !retirada);
    out.push_back(divisor());
    acrescentar(out, ReceiptVendaPdfWidget(venda_).build());
    acrescentar(out, ReceiptVendaTotais(venda_).build());
    out.push_back(divisor());
    // `delivery` is optional: without it the document ends at the divider, and dereferencing it
    // outside this test would be undefined.
    if (venda_.delivery) out.push_back(EntregaCobrancaBloco(*venda_.delivery, venda_.pagamento).build());
    return out;
}

QString ReceiptConferencia::fileName(const QDateTime& agora) const
{
    return QStringLiteral("conferencia") + carimbo(agora) + QStringLiteral(".pdf");
}

// --- cash closing ---------------------------------------------------------------------------

ReceiptPdf::BlocoPtr ReceiptDataAberturaEFechamento::build() const
{
    using namespace ReceiptPdf;
    const Estilo e{Tamanho::linha};
    Blocos linhas;
    linhas.push_back(texto(QStringLiteral("Abertura: ") + dataHora(caixa_.dataAbertura), e));
    // A closing date that is absent prints "-", while one that is present but invalid prints
    // nothing after the label.
    linhas.push_back(texto(QStringLiteral("Fechamento: ") + (caixa_.dataFechamento ? dataHora(caixa_.dataFechamento) : QStringLiteral("-")), e));
    if (notIsNullOrWhiteSpace(nomeDispositivo_)) {
        linhas.push_back(espaco(10));
        linhas.push_back(texto(QStringLiteral("Dispositivo: ") + nomeDispositivo_, e));
    }
    return margem(coluna(std::move(linhas)), 10, 3, 10, 3);
}

ReceiptPdf::Blocos ReceiptFechamentoCaixaFormasPagamentoPdfWidget::build() const
{
    using namespace ReceiptPdf;
    Blocos out;
    for (const FechamentoCaixaFormaPagamentoDto& f : caixa_.fechamentoCaixaFormaPagamentos) {
        Blocos entrada;
        entrada.push_back(linhaForma(FormaPagamento::descricao(f.formaPagamento), DoubleExtension::moneyWithoutSymbol(f.valor)));
        // The breakdown comes from the operations of the whole closing, not from this form of
        // payment, so it is attached only to the matching entry.
        if (f.formaPagamento == EnumFormaPagamento::dinheiro) entrada.push_back(detalhe(linhasDinheiro(caixa_.operacoes)));
        // Adding `detalhe` only for a non-empty list keeps an empty indented block out of the
        // entry.
        if (f.formaPagamento == EnumFormaPagamento::cartaoCredito)
            if (Blocos cartao = linhasCartaoCredito(caixa_.operacoes, false); !cartao.empty()) entrada.push_back(detalhe(std::move(cartao)));
        out.push_back(margem(coluna(std::move(entrada)), 10, 3, 10, 3));
    }
    return out;
}

ReceiptPdf::Blocos FechamentoCaixaBody::build() const
{
    using namespace ReceiptPdf;
    Blocos out;
    out.push_back(ReceiptTitle(QStringLiteral("FECHAMENTO DE CAIXA")).build());
    out.push_back(ReceiptDataAberturaEFechamento(caixa_, nomeDispositivo_).build());
    out.push_back(divisor());
    out.push_back(texto(QStringLiteral("Totais em caixa"), {}, Alinhamento::centro));
    acrescentar(out, ReceiptFechamentoCaixaFormasPagamentoPdfWidget(caixa_).build());
    // The total is taken from the closing itself, not added up from the lines printed above.
    out.push_back(linhaTotal(caixa_.valorTotal()));
    return out;
}

QString ReceiptFechamentoCaixa::fileName(const QDateTime& agora) const
{
    return QStringLiteral("fechamento_de_caixa") + carimbo(agora) + QStringLiteral(".pdf");
}

// --- totals by form of payment --------------------------------------------------------------

QStringList ReceiptTotaisPorFormaPagamentoFilter::linhas() const
{
    using namespace ReceiptPdf;
    // One period line at most, chosen by which ends are set: both give "Período: … até …", the end
    // alone "Período: até …", the start alone "Período: a partir de …". With neither end and no
    // device the list is empty, and the body relies on that.
    QStringList out;
    if (inicio_ && fim_) out << QStringLiteral("Período: ") + dataHora(inicio_) + QStringLiteral(" até ") + dataHora(fim_);
    else if (fim_) out << QStringLiteral("Período: até ") + dataHora(fim_);
    else if (inicio_) out << QStringLiteral("Período: a partir de ") + dataHora(inicio_);
    if (dispositivo_ && !dispositivo_->isEmpty()) out << QStringLiteral("Dispositivo: ") + *dispositivo_;
    return out;
}

ReceiptPdf::BlocoPtr ReceiptTotaisPorFormaPagamentoFilter::build() const
{
    using namespace ReceiptPdf;
    Blocos out;
    for (const QString& l : linhas()) {
        // The gap goes before each line but the first: two lines get one gap, and a single line
        // gets none.
        if (!out.empty()) out.push_back(espaco(10));
        out.push_back(texto(l, {Tamanho::linha}));
    }
    return margem(coluna(std::move(out)), 10, 3, 10, 3);
}

ReceiptPdf::Blocos ReceiptTotaisPorFormaPagamentoBody::build() const
{
    using namespace ReceiptPdf;
    Blocos out;
    out.push_back(ReceiptTitle(QStringLiteral("TOTAIS POR FORMA DE PAGAMENTO")).build());
    // Without a filter both the block and its divider are skipped, so the title's own divider is
    // not followed by a second one.
    if (!filtro_.linhas().isEmpty()) {
        out.push_back(filtro_.build());
        out.push_back(divisor());
    }
    double total = 0;
    for (const TotalPorFormaPagamentoRelDto& t : totais_) {
        Blocos entrada;
        entrada.push_back(linhaForma(FormaPagamento::descricao(t.formaPagamento), DoubleExtension::moneyWithoutSymbol(t.total())));
        // The same breakdown as in the cash closing, but taken from this entry's own operations
        // and inset 10 points on the right as well.
        if (t.formaPagamento == EnumFormaPagamento::dinheiro) entrada.push_back(detalhe(linhasDinheiro(t.operacoes), 10));
        // The `true` asks for an undefined kind worth exactly 0 to be left blank; the cash closing
        // passes false and prints it as a normal line.
        if (t.formaPagamento == EnumFormaPagamento::cartaoCredito)
            if (Blocos cartao = linhasCartaoCredito(t.operacoes, true); !cartao.empty()) entrada.push_back(detalhe(std::move(cartao), 10));
        out.push_back(margem(coluna(std::move(entrada)), 10, 3, 10, 3));
        // Adds the same `total()` that the entry's line shows, so the closing total matches the
        // printed lines; with no entries it is 0.
        total += t.total();
    }
    out.push_back(linhaTotal(total));
    return out;
}

QString ReceiptTotaisPorFormaPagamento::fileName(const QDateTime& agora) const
{
    return QStringLiteral("totais_por_forma_pagamento") + carimbo(agora) + QStringLiteral(".pdf");
}
