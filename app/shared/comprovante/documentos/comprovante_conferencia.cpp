/*
 * Lays out the bill of a sale from top to bottom and prints it. The header, item, delivery and
 * footer blocks all write to the same receipt object, so the order of the calls is the order on
 * paper. Totals and payments are taken from the sale as they stand, and nothing is written back to
 * it. The print call comes last, after every row is in place.
 */
#include "shared/comprovante/documentos/comprovante_conferencia.h"

#include <cmath>

#include <QCoro/QCoroTask>

#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/documentos/comprovante_cabecalho_bloco.h"
#include "shared/comprovante/documentos/comprovante_info_entrega_bloco.h"
#include "shared/comprovante/documentos/comprovante_item_bloco.h"
#include "shared/comprovante/documentos/comprovante_rodape_bloco.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

using cupomaro::ComprovanteAlignment;
using DoubleExtension::money;
using DoubleExtension::moneyWithoutSymbol;

const cupomaro::TextOptions kCentroConferencia{.alignment = ComprovanteAlignment::center};

}  // namespace

ComprovanteConferencia::ComprovanteConferencia(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                                               std::optional<NotaFiscalDto> notaFiscal, bool isPAFNFCe)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), venda_(std::move(venda)), nota_(std::move(notaFiscal)),
      isPAFNFCe_(isPAFNFCe)
{
}

QCoro::Task<void> ComprovanteConferencia::build()
{
    cupomaro::IComprovante& c = *comprovante;
    // The last argument marks the receipt as still awaiting its fiscal document.
    ComprovanteCabecalhoBloco cabecalho(c, dadosEmpresa, logoHabilitada, true);
    QCoro::Task<void> escrevendo = cabecalho.build();
    co_await std::move(escrevendo);
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("CONFERÊNCIA - VENDA ") + venda_.codigoVendaDisplay(), kCentroConferencia);
    c.hr();
    if (venda_.numeroAtendimento) {
        c.text(QStringLiteral("Nro. atendimento ") + QString::number(*venda_.numeroAtendimento), kCentroConferencia);
        c.hr();
    }
    if (venda_.tipoVenda == EnumTipoVenda::atendimento) {
        c.text(isPAFNFCe_ ? venda_.tituloVendaPAFDisplay() : venda_.tituloVendaDisplay(), kCentroConferencia);
        c.hr();
    }
    if (venda_.cliente && !isNullOrWhiteSpace(venda_.cliente->nomeCliente)) {
        const VendaClienteDto& cli = *venda_.cliente;
        c.text(QStringLiteral("Cliente: ") + cli.nomeCliente);
        c.line();
        // For a pickup at the shop the customer's address is left out, since nobody has to travel
        // there; name and phone still appear.
        const bool retirada = venda_.delivery && venda_.delivery->tipoEntrega == EnumDeliveryTipoEntrega::retiradaNoLocal;
        if (cli.endereco && cli.endereco->notIsEmpty() && !retirada) c.text(cli.endereco->enderecoCompleto());
        if (cli.foneCliente && !isNullOrWhiteSpace(*cli.foneCliente)) c.text(QStringLiteral("Fone: ") + *cli.foneCliente);
        c.hr();
    }

    // The mark goes on the printed copy only; the sale keeps its descriptions.
    QList<VendaItemDto> itens;
    for (const auto& i : venda_.vendaItens)
        if (!i.cancelado) itens.append(i);
    // In PAF mode the cancelled items are listed too, after all valid ones. The loop takes each
    // item by value, so the suffix lands on the copy.
    if (isPAFNFCe_)
        for (auto i : venda_.vendaItens)
            if (i.cancelado) {
                i.descricao = i.descricao.value_or(QString()) + QStringLiteral(" (CANCELADO)");
                itens.append(i);
            }
    ComprovanteItemBloco::Opcoes o;
    o.exibirCabecalho = true;
    o.exibirValores = true;
    // Below 48 columns description and values do not share a line: a 42-column printer uses two
    // lines per item, a 48-column one a single line.
    o.duasLinhas = c.numeroColunas() < 48;
    o.fonteAumentada = fonteAumentada;
    o.linhaEntreItens = true;
    // Has to follow the list built above; with false the block would filter out the cancelled
    // items just added.
    o.incluirCancelados = isPAFNFCe_;
    ComprovanteItemBloco(c, itens, venda_.composicoes, o).build();
    c.hr();

    // The subtotal appears only when fees or discounts make it differ from the total; otherwise it
    // would repeat the same figure.
    if (venda_.valorTotalLiquidoItens != venda_.valorTotal)
        c.textLeftAndRight(QStringLiteral("Sub Total R$"), moneyWithoutSymbol(venda_.valorTotalLiquidoItens));
    if (venda_.delivery && venda_.delivery->taxaEntrega)
        c.textLeftAndRight(QStringLiteral("Taxa de entrega R$"), moneyWithoutSymbol(venda_.delivery->taxaEntrega->valor));
    for (const auto& t : venda_.taxasServico)
        if (t.selecionada) c.textLeftAndRight(t.nome, moneyWithoutSymbol(t.valorTotal));
    if (venda_.descontoReais > 0) c.textLeftAndRight(QStringLiteral("Desconto R$"), moneyWithoutSymbol(venda_.descontoReais));
    c.textLeftAndRight(QStringLiteral("TOTAL"), moneyWithoutSymbol(venda_.valorTotal));

    // The payment table is left out entirely while nothing has been paid. The amount is also
    // needed further down for the delivery's change.
    const double pago = venda_.pagamento.valorTotalPago();
    if (pago > 0) {
        c.line();
        c.textLeftAndRight(QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor Pago"));
        for (const auto& p : venda_.pagamento.formasPagamento)
            c.textLeftAndRight(p.formaPagamento ? FormaPagamento::descricao(*p.formaPagamento) : QString(), moneyWithoutSymbol(p.valor));
        // The sign of valorTroco tells the case: 5.00 prints as change, -12.50 prints as FALTA
        // with 12.50, and zero prints neither line.
        if (venda_.valorTroco > 0) c.textLeftAndRight(QStringLiteral("Troco"), moneyWithoutSymbol(venda_.valorTroco));
        else if (venda_.valorTroco < 0) c.textLeftAndRight(QStringLiteral("FALTA"), moneyWithoutSymbol(std::fabs(venda_.valorTroco)));
    }

    if (venda_.tipoVenda == EnumTipoVenda::delivery) {
        c.hr();
        ComprovanteInfoEntregaBloco(c, venda_).build();
        const auto& d = venda_.delivery;
        if (d && d->pagamento && d->pagamento->formaPagamentoEntrega) {
            const VendaDeliveryPagamento& pg = *d->pagamento;
            const auto forma = *pg.formaPagamentoEntrega;
            // The payment form is announced only when the courier collects at the address; a
            // pickup or an order paid beforehand gets no such line.
            if (d->tipoEntrega == EnumDeliveryTipoEntrega::entregaNoEndereco &&
                pg.momentoCobranca == EnumDeliveryMomentoCobranca::cobrancaNaEntrega)
                c.text(QStringLiteral("Pagamento em ") + EnumDeliveryHelper::descricao(forma).toLower());
            if (forma == EnumDeliveryFormaPagamentoEntrega::cartao && pg.bandeiraCartao && !isNullOrWhiteSpace(*pg.bandeiraCartao)) {
                c.text(QStringLiteral("Bandeira ") + *pg.bandeiraCartao);
            } else if (forma == EnumDeliveryFormaPagamentoEntrega::dinheiro && pg.troco > 0 && pago == 0) {
                // pg.troco is the note the customer will pay with, not the change. For a total of
                // 80.00 and a troco of 100.00 the courier is told to take 20.00. Once any payment
                // is registered both lines are dropped.
                c.text(QStringLiteral("Troco para ") + money(pg.troco));
                c.text(QStringLiteral("Levar ") + money(pg.troco - venda_.valorTotal) + QStringLiteral(" de troco"));
            }
        }
    }
    if (nota_) {
        c.hr();
        c.text(nota_->numeroSerieDisplay());
    }
    ComprovanteRodapeBloco(c, false, venda_.observacao, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}
