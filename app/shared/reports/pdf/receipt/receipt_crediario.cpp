/*
 * Builds the blocks of the store-credit booklet and of the instalment receipt, and the customer
 * groups of the receivables table. Both receipts stack a title, the customer, dividers and
 * label/value rows in printing order, reading the sale and its instalments without changing them.
 * The customer groups take another path: they become PdfReportTableGroup values, with heading
 * lines made here and table rows supplied by the caller's function.
 */
#include "shared/reports/pdf/receipt/receipt_crediario.h"

#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "shared/reports/pdf/report/pdf_report.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"


namespace ReceiptPdf {
namespace {

// A missing date becomes an empty string, so its row is still printed with a blank where the date
// would be.
QString data(const std::optional<QDateTime>& d) { return d ? DateTimeExtension::formattedOnlyDate(*d) : QString(); }

// Adds nothing when the sale has no customer; the divider that both callers push next then follows
// the title directly.
void clienteComEndereco(const VendaDto& venda, Blocos& out)
{
    if (venda.cliente) out.push_back(ReceiptClienteBloco(*venda.cliente, true).build());
}

}  // namespace
}  // namespace ReceiptPdf

// --- booklet --------------------------------------------------------------------------------

ReceiptPdf::BlocoPtr CarnePagamentoTableRow::build() const
{
    using namespace ReceiptPdf;
    const Estilo e{Tamanho::linha};
    std::vector<Celula> celulas;
    celulas.push_back({texto(documento_, e), false, 0, 150, Alinhamento::esquerda});
    celulas.push_back({texto(vencimento_, e), false, 0, 0, Alinhamento::esquerda});
    // The value cell takes the width the other two leave and aligns right, so the amounts of all
    // rows end on the same edge however wide the due date is.
    celulas.push_back({texto(valor_, e), true, 0, 0, Alinhamento::direita});
    return margem(linha(std::move(celulas), 0), 10, 3, 10, 3);
}

ReceiptPdf::Blocos CarnePagamentoBody::build() const
{
    using namespace ReceiptPdf;
    Blocos out;
    out.push_back(ReceiptTitle(QStringLiteral("CARNÊ DE PAGAMENTO")).build());
    clienteComEndereco(venda_, out);
    out.push_back(divisor());
    // The column headings go through the same row class as the instalments, which keeps both on
    // one cell layout.
    out.push_back(CarnePagamentoTableRow(QStringLiteral("Documento"), QStringLiteral("Vencimento"), QStringLiteral("Valor")).build());
    out.push_back(divisor());
    // The total is summed from the listed instalments, not read from the sale. Three instalments
    // of 50.00 print 3 under "Parcelas" and a total of 150.00; an empty list prints zero for both.
    double total = 0;
    for (const ContaPagarReceberDto& c : contas_) {
        out.push_back(CarnePagamentoTableRow(c.documento.value_or(QString()), data(c.vencimento), DoubleExtension::moneyWithoutSymbol(c.valor)).build());
        total += c.valor;
    }
    out.push_back(divisor());
    out.push_back(linhaRotulo(QStringLiteral("Parcelas"), QString::number(contas_.size())));
    out.push_back(linhaRotulo(QStringLiteral("TOTAL R$"), DoubleExtension::moneyWithoutSymbol(total)));
    return out;
}

// The moment is ignored, so issuing the booklet of one sale again gives the same file name.
QString ReceiptCarnePagamento::fileName(const QDateTime&) const
{
    return QStringLiteral("carne_crediario_venda_n") + venda_.codigoVendaDisplay() + QStringLiteral(".pdf");
}

// --- payment receipt ------------------------------------------------------------------------

ReceiptPdf::BlocoPtr RecebimentoPagamentoBloco::build() const
{
    using namespace ReceiptPdf;
    const RecebimentoPagamentoDto& r = recebimento_;
    Blocos rotulos, valores;
    // Labels and values live in two separate columns, so each call adds a spacer and a text to
    // both. Adding to only one of them would pair the later labels with the wrong values.
    const auto par = [&](const QString& rotulo, const QString& valor) {
        rotulos.push_back(espaco(4));
        rotulos.push_back(texto(rotulo));
        valores.push_back(espaco(4));
        valores.push_back(texto(valor));
    };
    par(QStringLiteral("Documento:"), r.contaPagarReceber.documento.value_or(QString()));
    par(QStringLiteral("Vencimento:"), data(r.contaPagarReceber.vencimento));
    // The original value appears only when it differs from the net value, and interest and fine
    // only when above zero. All amounts are printed as stored: with 100.00 original, 2.00
    // interest, 1.00 fine and 103.00 net, all four lines appear.
    if (r.valor != r.valorLiquido) par(QStringLiteral("Valor original:"), DoubleExtension::moneyWithoutSymbol(r.valor));
    if (r.jurosReais > 0) par(QStringLiteral("Juros:"), DoubleExtension::moneyWithoutSymbol(r.jurosReais));
    if (r.multaReais > 0) par(QStringLiteral("Multa:"), DoubleExtension::moneyWithoutSymbol(r.multaReais));
    par(QStringLiteral("Valor:"), DoubleExtension::moneyWithoutSymbol(r.valorLiquido));
    std::vector<Celula> celulas;
    celulas.push_back({coluna(std::move(rotulos), Alinhamento::esquerda, false), false, 0, 0, Alinhamento::esquerda});
    celulas.push_back({coluna(std::move(valores)), true});
    // The divider is part of the block, so every instalment brings its own closing line and the
    // caller adds none between them.
    return coluna(blocos(margem(linha(std::move(celulas), 15), 10, 6, 10, 6), divisor()));
}

ReceiptPdf::Blocos RecebimentoBody::build() const
{
    using namespace ReceiptPdf;
    Blocos out;
    out.push_back(ReceiptTitle(QStringLiteral("RECEBIMENTO DE CREDIÁRIO")).build());
    clienteComEndereco(venda_, out);
    out.push_back(divisor());
    out.push_back(ReceiptTitle(QStringLiteral("Parcelas Recebidas")).build());
    for (const RecebimentoPagamentoDto& r : venda_.recebimentosPagamentos) out.push_back(RecebimentoPagamentoBloco(r).build());
    out.push_back(linhaRotulo(QStringLiteral("TOTAL R$"), DoubleExtension::moneyWithoutSymbol(venda_.valorTotalLiquidoRecebimentos)));
    out.push_back(linhaRotulo(QStringLiteral("Forma de pagamento"), QStringLiteral("Valor Pago")));
    // Sums just the payments that get a line below, so the change agrees with what the reader can
    // add up.
    double pago = 0;
    for (const VendaFormaPagamentoDto& p : venda_.pagamento.formasPagamento) {
        // A payment taken off the sale paid nothing: listing it would print change never given.
        if (p.valorRecebimento <= 0 || p.base.dataHoraDeletado) continue;
        out.push_back(linhaRotulo(p.formaPagamento ? FormaPagamento::descricao(*p.formaPagamento) : QString(),
                                  DoubleExtension::moneyWithoutSymbol(p.valorRecebimento)));
        pago += p.valorRecebimento;
    }
    // Rounding to two places removes the residue of binary fractions, which could otherwise pass
    // the test below as change. Paying 100.00 for 87.50 prints 12.50; an exact or smaller payment
    // prints no change line.
    const double troco = DoubleExtension::toRound(pago - venda_.valorTotalLiquidoRecebimentos, 2);
    if (troco > 0) out.push_back(linhaRotulo(QStringLiteral("TROCO R$"), DoubleExtension::moneyWithoutSymbol(troco)));
    return out;
}

QString ReceiptRecebimento::fileName(const QDateTime&) const
{
    // A non-empty id comes first, then the sale number; with neither, the name is just
    // "recebimento_venda_n.pdf".
    const QString id = venda_.base.id && !venda_.base.id->isEmpty()
                           ? *venda_.base.id
                           : (venda_.codigoVenda ? QString::number(*venda_.codigoVenda) : QString());
    return QStringLiteral("recebimento_venda_n") + id + QStringLiteral(".pdf");
}

// --- receivables group headings -------------------------------------------------------------

std::vector<PdfReportTableGroup> CabecalhoClienteWidget::build() const
{
    std::vector<PdfReportTableGroup> out;
    out.reserve(grupos_.size());
    for (const auto& [idCliente, recebimentos] : grupos_) {
        const ClienteDto* cliente = nullptr;
        // The customer is taken from the first settlement alone, so all settlements of a group
        // must belong to the same customer. An empty group, or a first entry that is null or has
        // no customer, still gets a heading, with a blank name.
        if (!recebimentos.empty() && recebimentos.front() && recebimentos.front()->cliente) cliente = &*recebimentos.front()->cliente;
        const ClienteEnderecoDto* endereco = nullptr;
        if (cliente)
            for (const auto& e : cliente->clienteEnderecos)
                if (e.principal) {
                    // The first address marked principal wins; when none is marked, the address
                    // stays null and no other is used instead.
                    endereco = &e;
                    break;
                }
        // The comma belongs to the part it precedes, so a missing number or district leaves no
        // stray separator.
        const auto peca = [](const std::optional<QString>& t) { return t && !t->isEmpty() ? QStringLiteral(", ") + *t : QString(); };
        // An absent city (or description) leaves one blank, an empty one nothing.
        const auto daCidade = [&](const std::optional<QString> CidadeDto::*campo) {
            if (!endereco || !endereco->cidade || !(*endereco->cidade.*campo)) return QStringLiteral(" ");
            const QString& t = *(*endereco->cidade.*campo);
            return t.isEmpty() ? QString() : QStringLiteral(", ") + t;
        };
        QString linhaEndereco = QStringLiteral(" ") + (endereco ? endereco->logradouro.value_or(QString()) : QString());
        if (endereco) linhaEndereco += peca(endereco->numero) + peca(endereco->bairro);
        // With all parts present the result reads " Rua A, 10, Centro, Recife, PE - CEP: " and the
        // postal code. Without an address only four blanks remain.
        linhaEndereco += daCidade(&CidadeDto::descricao) + daCidade(&CidadeDto::siglaEstado) + QStringLiteral(" ");
        if (endereco && endereco->cep && !endereco->cep->isEmpty()) linhaEndereco += QStringLiteral("- CEP: ") + *endereco->cep;

        PdfReportTableGroup g;
        g.headingLines.push_back({{cliente ? cliente->nome.value_or(QString()) : QString(), true}});
        g.headingLines.push_back({{QStringLiteral("Endereço:"), true}, {linhaEndereco, false}});
        // Phone and e-mail are shown only if the customer's own id equals the group's key; name
        // and address do not depend on this.
        const bool mesmo = cliente && cliente->base.id == idCliente;
        if (mesmo && cliente->fone && notIsNullOrWhiteSpace(*cliente->fone))
            g.headingLines.push_back({{QStringLiteral("Telefone: "), true}, {*cliente->fone, false}});
        if (mesmo && cliente->email && notIsNullOrWhiteSpace(*cliente->email))
            g.headingLines.push_back({{QStringLiteral("Email: "), true}, {*cliente->email, false}});
        // Flattens the finished heading lines into one plain string, a line break between them and
        // no bold marks. It has to run after the last heading line is added, or header would lack
        // it.
        for (const auto& linhaGrupo : g.headingLines) {
            if (!g.header.isEmpty()) g.header += QLatin1Char('\n');
            for (const auto& s : linhaGrupo) g.header += s.text;
        }
        // Null settlements are skipped. Without a row function each remaining one still gives an
        // empty row, so the row count is kept.
        for (const RecebimentoPagamentoStore* r : recebimentos)
            if (r) g.rows.push_back(linha_ ? linha_(*r) : std::vector<QVariant>{});
        out.push_back(std::move(g));
    }
    return out;
}
