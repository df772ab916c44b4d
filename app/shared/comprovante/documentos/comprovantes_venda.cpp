/*
 * Writes the sale receipts line by line onto the document's layout and then hands them to the
 * printer through imprimir(). The order of the calls is the order on paper: heading, body, totals,
 * footer. Parts that several receipts share, such as header, customer, items and footer, come from
 * block objects that write to the same layout. Most receipts print one job at the end of build(),
 * while tickets sold by the unit are split into several jobs, each on a cleared layout.
 */
#include "shared/comprovante/documentos/comprovantes_venda.h"

#include <cmath>

#include <QCoro/QCoroTask>
#include <QSet>

#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/documentos/comprovante_cabecalho_bloco.h"
#include "shared/comprovante/documentos/comprovante_cliente_bloco.h"
#include "shared/comprovante/documentos/comprovante_info_entrega_bloco.h"
#include "shared/comprovante/documentos/comprovante_item_bloco.h"
#include "shared/comprovante/documentos/comprovante_rodape_bloco.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

using cupomaro::ComprovanteAlignment;
using DoubleExtension::moneyWithoutSymbol;

const cupomaro::TextOptions kCentroVenda{.alignment = ComprovanteAlignment::center};

// Customer lines of the orders and the conference: name, address unless the order is picked up
// at the shop, phone, then a rule.
void clienteEmLinha(cupomaro::IComprovante& c, const VendaDto& venda, bool linhaAposNome)
{
    // Without a customer, or with a blank name, nothing is written, not even the closing rule.
    // Callers can therefore call this for any sale, but an address or phone without a name does
    // not appear.
    if (!venda.cliente || isNullOrWhiteSpace(venda.cliente->nomeCliente)) return;
    const VendaClienteDto& cli = *venda.cliente;
    c.text(QStringLiteral("Cliente: ") + cli.nomeCliente);
    if (linhaAposNome) c.line();
    // A sale without delivery data does not count as picked up, so a filled address is still
    // printed for it.
    const bool retirada = venda.delivery && venda.delivery->tipoEntrega == EnumDeliveryTipoEntrega::retiradaNoLocal;
    if (cli.endereco && cli.endereco->notIsEmpty() && !retirada) c.text(cli.endereco->enderecoCompleto());
    if (cli.foneCliente && !isNullOrWhiteSpace(*cli.foneCliente)) c.text(QStringLiteral("Fone: ") + *cli.foneCliente);
    c.hr();
}

}  // namespace

// ---- non-fiscal sale receipt ----

ComprovanteVendaNaoFiscal::ComprovanteVendaNaoFiscal(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                                     VendaDto venda, std::optional<NotaFiscalDto> notaFiscal)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), venda_(std::move(venda)), nota_(std::move(notaFiscal))
{
}

// Writes first and prints second. The writing must be awaited to its end, because it suspends at
// the header and printing earlier would send an unfinished layout.
QCoro::Task<void> ComprovanteVendaNaoFiscal::build()
{
    QCoro::Task<void> escrevendo = escrever();
    co_await std::move(escrevendo);
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

QCoro::Task<void> ComprovanteVendaNaoFiscal::escrever()
{
    cupomaro::IComprovante& c = *comprovante;
    // The block is a local of the coroutine, so it lives in the frame while its own task runs. It
    // must not go out of scope before that task has been awaited.
    ComprovanteCabecalhoBloco cabecalho(c, dadosEmpresa, logoHabilitada, false);
    QCoro::Task<void> escrevendo = cabecalho.build();
    co_await std::move(escrevendo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("VENDA ") + venda_.codigoVendaDisplay(), {.alignment = ComprovanteAlignment::center, .dobroAltura = fonteAumentada});
    c.hr();
    // An absent number drops both the line and its rule, so no empty section is left between the
    // title and the customer.
    if (venda_.numeroAtendimento) {
        c.text(QStringLiteral("Nro. atendimento ") + QString::number(*venda_.numeroAtendimento), kCentroVenda);
        c.hr();
    }
    if (venda_.cliente) ComprovanteClienteBloco(c, *venda_.cliente).build();
    ComprovanteItemBloco::Opcoes itens;
    // Paper with fewer than 48 columns gets each item on two lines; exactly 48 still counts as
    // wide. The order below and the test page use the same limit.
    itens.duasLinhas = c.numeroColunas() < 48;
    itens.fonteAumentada = fonteAumentada;
    itens.exibirCabecalho = true;
    itens.exibirValores = true;
    ComprovanteItemBloco(c, venda_.vendaItens, venda_.composicoes, itens).build();
    c.hr();

    // The subtotal appears only when it tells something the total does not. Items of 50.00 with a
    // delivery fee of 5.00 give a total of 55.00 and show the subtotal; items of 50.00 with a
    // total of 50.00 go straight to TOTAL.
    if (venda_.valorTotalLiquidoItens != venda_.valorTotal)
        c.textLeftAndRight(QStringLiteral("Sub Total R$"), moneyWithoutSymbol(venda_.valorTotalLiquidoItens));
    if (venda_.delivery && venda_.delivery->taxaEntrega)
        c.textLeftAndRight(QStringLiteral("Taxa de entrega R$"), moneyWithoutSymbol(venda_.delivery->taxaEntrega->valor));
    // Fees that were not selected stay off the receipt, although they remain in the sale's list.
    for (const auto& t : venda_.taxasServico)
        if (t.selecionada) c.textLeftAndRight(t.nome, moneyWithoutSymbol(t.valorTotal));
    if (venda_.descontoReais > 0) c.textLeftAndRight(QStringLiteral("Desconto R$"), moneyWithoutSymbol(venda_.descontoReais));
    c.textLeftAndRight(QStringLiteral("TOTAL R$"), moneyWithoutSymbol(venda_.valorTotal));

    c.textLeftAndRight(QStringLiteral("Forma pagamento"), QStringLiteral("Valor Pago"));
    // Adds up what the customer handed over, as the basis for the change worked out below.
    double pago = 0;
    for (const auto& p : venda_.pagamento.formasPagamento) {
        // Skips payments that were deleted or carry no amount for the sale. Such an entry gets no
        // line and adds nothing here, so the printed lines and this part of the sum agree.
        if (p.valorVenda <= 0 || p.base.dataHoraDeletado) continue;
        c.textLeftAndRight(p.formaPagamento ? FormaPagamento::descricao(*p.formaPagamento) : QString(), moneyWithoutSymbol(p.valorVenda));
        if (p.bandeiraCartao) c.text(BandeiraCartao::descricao(*p.bandeiraCartao), {.lineBreak = true});
        pago += p.valorVenda;
    }
    if (!venda_.recebimentosPagamentos.empty())
        for (const auto& p : venda_.pagamento.formasPagamento)
            if (p.valorRecebimento > 0) pago += p.valorRecebimento;
    // Rounds to cents before the sign is tested, so a tiny remainder from adding doubles does not
    // print as change of 0.00. Paying 60.00 for a total of 55.00 gives 5.00; an exact or smaller
    // payment gives zero or less and prints no line.
    const double troco = DoubleExtension::toRound(pago - venda_.valorTotal, 2);
    if (troco > 0) c.textLeftAndRight(QStringLiteral("TROCO R$"), moneyWithoutSymbol(troco));
    if (nota_) {
        c.hr();
        c.text(nota_->numeroSerieDisplay());
    }
    ComprovanteRodapeBloco(c, false, venda_.observacao, fonteAumentada).build();
}

// ---- order for the kitchen or the attendance ----

ComprovantePedidoAtendimento::ComprovantePedidoAtendimento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                                           VendaDto venda, QList<VendaItemDto> itens,
                                                           QList<VendaItemComposicaoDto> composicoes,
                                                           std::optional<PontoImpressaoConfigDto> pontoImpressao)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), venda_(std::move(venda)), itens_(std::move(itens)),
      composicoes_(std::move(composicoes)), ponto_(std::move(pontoImpressao))
{
}

// The items and compositions come from the constructor's own lists and not from the sale, so one
// order can carry just a part of it. The sale supplies the title, customer, delivery details and
// observation around them.
QCoro::Task<void> ComprovantePedidoAtendimento::build()
{
    cupomaro::IComprovante& c = *comprovante;
    // Only an order for a print point gets this heading. A print point without a description still
    // gets the line, left empty, and the rule below it.
    if (ponto_) {
        c.text(ponto_->descricao.value_or(QString()), kCentroVenda);
        c.hr(QStringLiteral("="));
    }
    c.text(venda_.tituloVendaDisplay().toUpper() + QStringLiteral(" - VENDA ") + venda_.codigoVendaDisplay(), kCentroVenda);
    c.hr();
    clienteEmLinha(c, venda_, false);
    ComprovanteItemBloco::Opcoes o;
    o.duasLinhas = c.numeroColunas() < 48;
    o.fonteAumentada = fonteAumentada;
    o.numeroAtendimento = venda_.numeroAtendimento;
    o.agruparPorAtendente = true;
    o.negrito = true;
    o.linhaEntreItens = true;
    ComprovanteItemBloco(c, itens_, composicoes_, o).build();
    // Decided by the type of the sale, not by whether delivery data is present.
    if (venda_.tipoVenda == EnumTipoVenda::delivery) {
        c.hr();
        ComprovanteInfoEntregaBloco(c, venda_).build();
    }
    ComprovanteRodapeBloco(c, false, venda_.observacao, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
    co_return;
}

// ---- tickets ----

ComprovanteTicket::ComprovanteTicket(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                     std::optional<VendaItemDto> item, QString codigoVenda)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), item_(std::move(item)), codigoVenda_(std::move(codigoVenda))
{
}

// Splits a quantity into jobs of at most kTicketsPorImpressao tickets. A quantity of 23 gives 10,
// 10 and 3; 10.5 gives 10 and 1. Zero or a negative quantity gives an empty list, and build() then
// prints nothing.
QList<int> ComprovanteTicket::ticketsPorImpressao(double qtd)
{
    QList<int> jobs;
    // The count goes by whole units; what is left is taken upwards, so the loop always ends.
    double restante = qtd;
    // The tolerance keeps a rounding remainder of a billionth or less from producing another
    // ticket.
    while (restante > 1e-9) {
        // Taking the tolerance off before rounding up keeps 3.0000000001 at 3 instead of 4. As the
        // loop condition leaves something above zero, the job is at least 1. For 2.5 it is 3,
        // which takes the remainder to -0.5 and ends the loop.
        const int job = static_cast<int>(std::min<double>(kTicketsPorImpressao, std::ceil(restante - 1e-9)));
        jobs.append(job);
        restante -= job;
    }
    return jobs;
}

// Writes the top of a single ticket. It is repeated for each one, since the cut in rodape() makes
// every ticket a separate piece of paper. The order within a ticket is cabecalho(), the large
// lines, then rodape().
QCoro::Task<void> ComprovanteTicket::cabecalho()
{
    cupomaro::IComprovante& c = *comprovante;
    ComprovanteCabecalhoSimplificadoNaoFiscalBloco bloco(c, dadosEmpresa, logoHabilitada);
    QCoro::Task<void> escrevendo = bloco.build();
    co_await std::move(escrevendo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("TICKET - VENDA ") + codigoVenda_, {.alignment = ComprovanteAlignment::center, .dobroAltura = fonteAumentada});
}

// Closes one ticket. The cut belongs here because several tickets can share a job, and without it
// they would come out as one strip. The clock is read for each ticket as it is laid out.
void ComprovanteTicket::rodape()
{
    cupomaro::IComprovante& c = *comprovante;
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("Data/Hora: ") + DateTimeExtension::formatted(QDateTime::currentDateTime()), kCentroVenda);
    c.cut();
}

void ComprovanteTicket::linhaGrande(const QString& texto)
{
    comprovante->text(texto, {.alignment = ComprovanteAlignment::center, .bold = true, .dobroAltura = true, .dobroLargura = true});
}

// Chooses between two kinds of ticket by the decimals of the unit. With none, 3 UN become three
// tickets without a quantity. With decimals, as in 0.750 of a unit that has three, a single ticket
// states the quantity, because such an amount cannot be counted out in pieces.
QCoro::Task<void> ComprovanteTicket::build()
{
    // Without an item there is nothing to print, and no header is written either.
    if (!item_) co_return;
    cupomaro::IComprovante& c = *comprovante;
    const QString descricao = item_->descricao.value_or(QString());
    if (item_->casasDecimaisUnidade < 1) {
        for (int tickets : ticketsPorImpressao(item_->qtd)) {
            // Each job starts on an empty layout so that it holds only its own tickets; otherwise
            // those of the job before could be sent again.
            c.clear();
            for (int n = 0; n < tickets; ++n) {
                QCoro::Task<void> topo = cabecalho();
                co_await std::move(topo);
                linhaGrande(descricao);
                rodape();
            }
            // Awaited inside the loop, so one job is finished before the layout is cleared for the
            // next.
            QCoro::Task<bool> imprimindo = imprimir();
            co_await std::move(imprimindo);
        }
        // Keeps an item sold by the unit from going on to the ticket with the quantity below.
        co_return;
    }
    QCoro::Task<void> topo = cabecalho();
    co_await std::move(topo);
    linhaGrande(descricao);
    linhaGrande(DoubleExtension::numberFormat(item_->qtd, item_->casasDecimaisUnidade) + QLatin1Char(' ') + item_->unidade.value_or(QString()));
    rodape();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// Works from its argument and not from the stored item, so it also serves a document built without
// one. The list is taken by value because the coroutine suspends at each header and needs its own
// copy to stay valid until the end.
QCoro::Task<void> ComprovanteTicket::buildMultissabor(QList<VendaItemComposicaoDto> composicoes)
{
    if (composicoes.isEmpty()) co_return;
    cupomaro::IComprovante& c = *comprovante;
    QSet<QString> feitas;
    for (const auto& comp : composicoes) {
        const QString id = comp.base.id.value_or(QString());
        // The id decides what counts as a repeat, not the description: two compositions with the
        // same name but different ids get a ticket each.
        if (feitas.contains(id)) continue;
        feitas.insert(id);
        QCoro::Task<void> topo = cabecalho();
        co_await std::move(topo);
        linhaGrande(comp.descricao.value_or(QString()));
        for (const auto& sabor : comp.itens) c.text(QStringLiteral("  ") + sabor.descricao.value_or(QString()), kCentroVenda);
        rodape();
    }
    // Stands after the loop, so all the tickets go out together, parted by the cuts that rodape()
    // placed between them.
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- attendance number ----

ComprovanteNumeroAtendimento::ComprovanteNumeroAtendimento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                                           VendaDto venda)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), venda_(std::move(venda))
{
}

// Prints a slip without company header or customer, just the number in large type between two
// rules. If the sale has no number, that line stays empty and the slip is printed all the same.
QCoro::Task<void> ComprovanteNumeroAtendimento::build()
{
    cupomaro::IComprovante& c = *comprovante;
    c.text(QStringLiteral("NRO. ATENDIMENTO"), kCentroVenda);
    c.hr();
    c.text(venda_.numeroAtendimento ? QString::number(*venda_.numeroAtendimento) : QString(),
           {.alignment = ComprovanteAlignment::center, .bold = true, .dobroAltura = true});
    c.hr(QStringLiteral("="));
    // The slip writes its own date line and cut in place of the footer block used by the larger
    // receipts.
    c.text(QStringLiteral("Data/Hora: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy HH:mm:ss")));
    c.cut();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- cancellation ----

ComprovanteCancelamento::ComprovanteCancelamento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                                                 std::optional<NotaFiscalDto> notaFiscal)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), venda_(std::move(venda)), nota_(std::move(notaFiscal))
{
}

// States the cancelled sale by code, note and total, without listing items or payments.
QCoro::Task<void> ComprovanteCancelamento::build()
{
    cupomaro::IComprovante& c = *comprovante;
    ComprovanteCabecalhoBloco cabecalho(c, dadosEmpresa, logoHabilitada, false);
    QCoro::Task<void> escrevendo = cabecalho.build();
    co_await std::move(escrevendo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("CANCELAMENTO"), kCentroVenda);
    c.hr();
    if (venda_.cliente) ComprovanteClienteBloco(c, *venda_.cliente).build();
    c.textLeftAndRight(QStringLiteral("Código da venda: "), venda_.codigoVendaDisplay());
    // Needs both the note's id on the sale and the note itself. The label follows the note's
    // model, and number 123 of series 1 is shown as 123-1.
    if (venda_.idNotaFiscal && nota_)
        c.textLeftAndRight(QStringLiteral("Número-Série da ") + Modelo::descricao(nota_->modelo),
                           QString::number(nota_->numero) + QLatin1Char('-') + QString::number(nota_->serie));
    c.textLeftAndRight(QStringLiteral("Cancelamento - TOTAL R$"), moneyWithoutSymbol(venda_.valorTotal));
    // No observation is passed on, so the one stored in the sale does not appear on the
    // cancellation.
    ComprovanteRodapeBloco(c, false, std::nullopt, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

// ---- test page ----

QCoro::Task<void> ComprovanteTeste::build()
{
    cupomaro::IComprovante& c = *comprovante;
    // The page takes the same column limit as the real receipts, so it shows which of the two
    // layouts the configured printer will get.
    const bool largo = c.numeroColunas() >= 48;
    c.text(QStringLiteral("TESTE DE IMPRESSÃO"), kCentroVenda);
    c.hr();
    ComprovanteCabecalhoBloco cabecalho(c, dadosEmpresa, logoHabilitada, false);
    QCoro::Task<void> escrevendo = cabecalho.build();
    co_await std::move(escrevendo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("TEXTO CENTRALIZADO"), kCentroVenda);
    c.text(QStringLiteral("TEXTO EM NEGRITO"), {.alignment = ComprovanteAlignment::center, .bold = true});
    c.text(QStringLiteral("TEXTO COM FONTE AUMENTADA"), {.alignment = ComprovanteAlignment::center, .dobroAltura = true});
    c.hr();
    if (largo) c.textLeftAndRight(QStringLiteral("TEXTO A ESQUERDA"), QStringLiteral("TEXTO A DIREITA"));
    else c.text(QStringLiteral("Impressão em duas linhas"));
    c.hr();
    // Imitates an item line with fixed figures: description and amounts side by side on wide
    // paper, amounts right-aligned on a second line on narrow paper. The enlarged font setting
    // applies here as it does to real items.
    if (largo) {
        c.textLeftAndRight(QStringLiteral("Impressão teste"), QStringLiteral("5 UN X 30.00 150.00"), {.dobroAltura = fonteAumentada});
    } else {
        c.text(QStringLiteral("Impressão teste"), {.dobroAltura = fonteAumentada});
        c.text(QStringLiteral("5 UN X 30.00 150.00"), {.alignment = ComprovanteAlignment::right, .dobroAltura = fonteAumentada});
    }
    c.hr();
    c.textLeftAndRight(QStringLiteral("TOTAL R$"), QStringLiteral("150.00"));
    c.textLeftAndRight(QStringLiteral("Forma pagamento"), QStringLiteral("Valor Pago"));
    c.textLeftAndRight(QStringLiteral("Dinheiro"), QStringLiteral("150.00"));
    c.hr();
    // Awaited before the footer is written, so that the code takes its place above it.
    QCoro::Task<void> qr = c.qrCode(QStringLiteral("QR Code de exemplo."));
    co_await std::move(qr);
    ComprovanteRodapeBloco(c, true, std::nullopt, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}
