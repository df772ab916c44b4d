/*
 * Builds one fully populated `VendaDto` from constants and three parameters, so equal arguments
 * give equal records on any run. `em` supplies the moments, `base` turns an id and a minute into
 * the common record fields, and `venda` fills the sale from its header down to its attendance.
 * Child records point back to the sale through `v` and to each other through ids set earlier in
 * the function, so a parent has to be filled before the records that refer to it. Totals that
 * depend on the item count are gathered in the item loop and written to the sale after it.
 */
#pragma once

// A sale that uses every part of the sale contracts, with fixed ids and moments, for the golden
// files, the two-terminal test and the bench.

#include <QDate>
#include <QTime>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "utilvano/utils/local_time.h"

namespace venda_completa {

// Day `dia` of March 2024 at the given time, converted by `LocalTime::at` like every other moment
// here. The arguments must form a real date and time: `QDate` and `QTime` turn invalid on
// out-of-range values instead of rolling over.
inline QDateTime em(int dia, int h, int m, int s = 0, int ms = 0)
{
    return LocalTime::at(QDate(2024, 3, dia), QTime(h, m, s, ms));
}

// The minute is what tells the kinds of record apart: 0 for the sale, 1 for the composition, 2 for
// the items, and so on up to 12 for the attendance. `base(v, 0)` gives 14:00:09.250 on the 5th.
// `minuto` has to stay within 0 to 59, and the last two optional fields are left empty.
inline BaseDtoFields base(const QString& id, int minuto)
{
    return BaseDtoFields{id, em(5, 14, minuto, 9, 250), std::nullopt, std::nullopt};
}

// `n` tells apart the ids of several sales; `itens` items of the simple kind besides the two
// parts of the composition.
inline VendaDto venda(const QString& idDispositivo, int n = 1, int itens = 2)
{
    // Prefix of the ids of the sale's own child records, so two sales with different `n` share
    // none of them. Ids of outside things (client, products, table, operator) are constants and
    // repeat from sale to sale.
    const QString v = QStringLiteral("venda-%1").arg(n);
    VendaDto r;
    r.base = base(v, 0);
    r.codigoVenda = 40 + n;
    r.codigoDispositivo = 7;
    r.idDispositivo = idDispositivo;
    // 14:30:01.005: the small millisecond part needs two leading zeros when written out as text.
    r.dataHoraFinalizada = em(5, 14, 30, 1, 5);
    r.vendaCancelada = false;
    r.versao = 3;
    r.tipoVenda = EnumTipoVenda::atendimento;
    r.idOperador = QStringLiteral("operador-1");
    r.numeroAtendimento = 12;
    r.cpfCnpjNotaFiscal = QStringLiteral("12345678909");
    r.observacao = QStringLiteral("Sem cebola, por favor");
    r.finalizacaoAtendimentos = false;

    VendaClienteDto c;
    c.idCliente = QStringLiteral("cliente-1");
    c.cpfCliente = QStringLiteral("12345678909");
    c.nomeCliente = QStringLiteral("José da Silva");
    c.foneCliente = QStringLiteral("11988887777");
    c.emailCliente = QStringLiteral("jose@example.com");
    c.idClienteEndereco = QStringLiteral("endereco-1");
    EnderecoDto e;
    e.logradouro = QStringLiteral("Rua das Flores");
    e.numero = QStringLiteral("10");
    e.cep = QStringLiteral("01001000");
    e.complemento = QStringLiteral("Apto 2");
    e.bairro = QStringLiteral("Centro");
    e.pontoReferencia = QStringLiteral("Ao lado da praça");
    CidadeDto cidade;
    // Only the id of the city's base fields is set; the helper `base` is not used, so no creation
    // moment is given here.
    cidade.base.id = QStringLiteral("cidade-3550308");
    cidade.codigoCidade = 3550308;
    cidade.descricao = QStringLiteral("São Paulo");
    cidade.siglaEstado = QStringLiteral("sp");
    e.cidade = cidade;
    c.endereco = e;
    // Stored as a copy; `c` stays usable, and the receivable further down takes its client id from
    // it.
    r.cliente = c;

    // A multi-flavour composition of two halves, each with an add-on.
    VendaItemComposicaoDto comp;
    // This id is what ties the two halves to the composition, so it must be set before the item
    // loop reads it.
    comp.base = base(v + QStringLiteral("-comp"), 1);
    comp.idProduto = QStringLiteral("pizza");
    comp.idVenda = v;
    comp.descricao = QStringLiteral("Pizza meio a meio");
    comp.unidade = QStringLiteral("UN");
    comp.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
    comp.qtd = 1.0;
    comp.valorUnitario = 60.0;
    comp.valorTotalBruto = 60.0;
    comp.valorTotalLiquido = 60.0;
    comp.idPontoImpressaoConfig = QStringLiteral("cozinha");
    r.composicoes.append(comp);

    double bruto = 0;
    // Items 0 and 1 are the halves and the simple ones start at 2. The default `itens` of 2 gives
    // k = 0 to 3; with `itens` at 0 only the halves remain and no item carries a transfer.
    for (int k = 0; k < itens + 2; ++k) {
        // A fresh item per turn, so the composition link, add-on or transfer set for one k can't
        // leak into the next.
        VendaItemDto i;
        i.base = base(QStringLiteral("%1-item-%2").arg(v).arg(k), 2);
        i.idVenda = v;
        i.idProduto = QStringLiteral("produto-%1").arg(k);
        i.descricao = QStringLiteral("Produto nº %1").arg(k);
        // Every third item is sold by weight with three decimals, the others by whole units: by
        // default k = 0 and 3 are KG, 1 and 2 are UN.
        i.unidade = k % 3 == 0 ? QStringLiteral("KG") : QStringLiteral("UN");
        i.casasDecimaisUnidade = k % 3 == 0 ? 3 : 0;
        i.precoCustoUnitario = 4.5;
        i.outrosCustosUnitario = 0.0;
        i.margem = 100.0;
        i.valorUnitario = 10.0;
        i.qtd = k % 3 == 0 ? 1.255 : 2.0;
        // Rounded to whole cents through an integer: 10.00 x 1.255 gives 1255 cents, so 12.55, and
        // 10.00 x 2 gives 20.00.
        i.valorTotalBruto = double(qRound64(i.valorUnitario * i.qtd * 100)) / 100;
        i.descontoPercentual = 0.0;
        i.valorTotalLiquido = i.valorTotalBruto;
        i.descontoReaisOperacao = 0.0;
        i.taxaEntregaReaisOperacao = 0.0;
        i.taxaServicoReaisOperacao = 1.0;
        i.valorTotalComplementos = 0.0;
        i.valorTotalOperacao = i.valorTotalLiquido + 1.0;
        i.comissaoPercentual = 5.0;
        i.comissaoReais = 0.5;
        i.operador = VendaOperador{QStringLiteral("garcom-1"), QStringLiteral("Maria")};
        i.codigoPedido = QStringLiteral("P%1").arg(k);
        i.statusProducaoKds = 2;
        i.dataHoraFinalizadoPreparoKds = em(5, 14, 20);
        // The two halves of the pizza: each points to the composition and gets one add-on of 5.00,
        // which together make the 10.00 of `valorTotalComplementosItens`.
        if (k < 2) {
            i.idVendaItemComposicao = comp.base.id;
            VendaItemComplementoItemDto a;
            a.base = base(QStringLiteral("%1-item-%2-adic").arg(v).arg(k), 3);
            a.idVendaItem = i.base.id;
            a.idComplemento = QStringLiteral("bordas");
            a.descricao = QStringLiteral("Borda recheada");
            a.preco = 5.0;
            a.descricaoComplemento = QStringLiteral("Bordas");
            a.limiteMinimoComplemento = 0.0;
            a.limiteMaximoComplemento = 1.0;
            i.vendaItemComplementoItems.append(a);
            i.valorTotalComplementos = 5.0;
        }
        // The first simple item is the one that came from another sale; its quantity of 2.0 equals
        // the item's own, so the whole line was moved.
        if (k == 2) {
            VendaItemTransferenciaDto t;
            t.base = base(QStringLiteral("%1-transf").arg(v), 4);
            t.idVendaOriginal = QStringLiteral("venda-mesa-3");
            t.idVendaItem = QStringLiteral("item-mesa-3");
            t.dataHoraAberturaVendaOriginal = em(5, 13, 0);
            t.qtd = 2.0;
            t.operacao = EnumOperacaoTransferencia::transferenciaItens;
            i.vendaItemTransferencia = t;
        }
        // Sums the item lines only; the composition's own 60.00 is not added. By default 12.55 +
        // 20.00 + 20.00 + 12.55 = 65.10.
        bruto += i.valorTotalBruto;
        r.vendaItens.append(i);
    }
    r.valorTotalBrutoItens = bruto;
    r.valorTotalComplementosItens = 10.0;
    r.valorTotalTaxasServico = 10.0;
    r.valorTotalDescontoReaisItens = 0.0;
    r.valorTotalLiquidoItens = bruto;
    r.descontoPercentual = 0.0;
    r.descontoReais = 0.0;
    r.informadoDescontoPercentualOuReais = true;
    // Follows the item count through `bruto`: 65.10 + 10.00 = 75.10 by default. The payments, fee
    // and receivable below are constants and don't change with `itens`.
    r.valorTotal = bruto + 10.0;
    r.valorTotalLiquido = bruto + 10.0;
    r.valorTotalLiquidoRecebimentos = 25.0;
    // The sum of the two payments below, 75.00 by card and 25.00 on store credit.
    r.valorPago = 100.0;
    r.valorTroco = 0.0;

    // A card payment through a terminal; its own device id travels with it.
    VendaFormaPagamentoDto cartao;
    cartao.base = base(v + QStringLiteral("-pag-cartao"), 5);
    cartao.idVenda = v;
    cartao.idDispositivo = QStringLiteral("dispositivo-do-pagamento");
    cartao.formaPagamento = EnumFormaPagamento::cartaoCredito;
    cartao.bandeiraCartao = EnumBandeiraCartao::mastercard;
    cartao.nomeInstituicaoFinanceira = QStringLiteral("Banco Exemplo");
    cartao.cnpjInstituicaoFinanceira = QStringLiteral("11222333000181");
    // Split in two by the next fields: 50.00 goes to this sale and 25.00 to receipts, the same
    // 25.00 as `valorTotalLiquidoRecebimentos`.
    cartao.valor = 75.0;
    cartao.valorVenda = 50.0;
    cartao.valorRecebimento = 25.0;
    cartao.serialOrdemPagamentoAplicativo = QStringLiteral("SERIAL-OP");
    cartao.nomeOrdemPagamentoAplicativo = QStringLiteral("Ordem de Pagamento");
    VendaFormaPagamentoTransacaoDto t;
    t.base = base(v + QStringLiteral("-transacao"), 6);
    t.idTransacao = QStringLiteral("tx-1");
    // Dereferencing is valid because `base` always fills the id; the transaction needs it to name
    // its payment.
    t.idVendaFormaPagamento = *cartao.base.id;
    t.nsuTransacao = QStringLiteral("000123");
    t.codigoAutorizacao = QStringLiteral("AUT99");
    t.codigoTransacao = QStringLiteral("CT-1");
    t.tipoParcelamento = posquin::EnumTipoParcelamentoPos::parceladoLojista;
    t.parcela = 3;
    t.modeloPos = posquin::EnumModeloPOS::stone;
    t.idConfigPagamentoIntegradoPos = QStringLiteral("pos-config-1");
    t.serialPagamentoIntegradoAplicativo = QStringLiteral("SERIAL-POS");
    // 14:29:59.999, the last millisecond of its minute and just before the sale is finished, so
    // dropped or rounded milliseconds would show.
    t.dataHoraTransacao = em(5, 14, 29, 59, 999);
    t.serialDispositivo = QStringLiteral("TERM-1");
    cartao.transacao = t;
    r.pagamento.formasPagamento.append(cartao);

    // Store credit: no own device id, so it carries the sale contract's.
    VendaFormaPagamentoDto crediario;
    crediario.base = base(v + QStringLiteral("-pag-crediario"), 7);
    crediario.idVenda = v;
    crediario.formaPagamento = EnumFormaPagamento::crediario;
    crediario.valor = 25.0;
    crediario.valorVenda = 25.0;
    crediario.vencimento = em(30, 0, 0);
    r.pagamento.formasPagamento.append(crediario);

    VendaContaPagarReceberDto conta;
    conta.base = base(v + QStringLiteral("-conta"), 8);
    conta.tipoConta = EnumTipoConta::crediario;
    conta.idCliente = c.idCliente;
    conta.idVenda = v;
    // Links the receivable to the store credit payment, whose 25.00 and due date of the 30th it
    // repeats.
    conta.idVendaFormaPagamento = crediario.base.id;
    conta.positivaNegativa = true;
    conta.valor = 25.0;
    conta.vencimento = em(30, 0, 0);
    conta.documento = QStringLiteral("DOC-1");
    r.contasPagarReceber.append(conta);

    RecebimentoPagamentoDto liq;
    liq.base = base(v + QStringLiteral("-liquidacao"), 9);
    liq.idVenda = v;
    // Settles an older account, not the `conta` created above; of that account only the id is
    // given.
    liq.contaPagarReceber.base.id = QStringLiteral("conta-antiga");
    liq.valor = 20.0;
    liq.carencia = 5;
    liq.tipoJuros = EnumTipoJuros::composto;
    // The figures agree with each other: 2% interest and a 2% fine on 20.00 are 0.40 each, so
    // 20.00 + 0.40 + 0.40 = 20.80.
    liq.jurosPercentual = 2.0;
    liq.jurosReais = 0.4;
    liq.multaPercentual = 2.0;
    liq.multaReais = 0.4;
    liq.valorLiquido = 20.8;
    liq.dataLiquidacao = em(5, 14, 30);
    liq.valorLiquidado = 20.8;
    r.recebimentosPagamentos.push_back(liq);

    VendaTaxaServicoDto taxa;
    taxa.base = base(v + QStringLiteral("-taxa"), 10);
    taxa.idVenda = v;
    taxa.idTaxaServico = QStringLiteral("taxa-10");
    taxa.nome = QStringLiteral("Serviço 10%");
    taxa.tipo = EnumTipoTaxaServico::percentual;
    taxa.valor = 10.0;
    taxa.obrigatoria = false;
    taxa.gorjeta = true;
    taxa.selecionada = true;
    // Same amount as `valorTotalTaxasServico` in the sale header; change both together.
    taxa.valorTotal = 10.0;
    r.taxasServico.append(taxa);

    VendaOrdemPagamentoDto ordem;
    ordem.base = base(v + QStringLiteral("-ordem"), 11);
    ordem.idOrdemPagamento = 5501;
    ordem.idVenda = v;
    ordem.status = EnumStatusOrdemPagamento::finalizada;
    ordem.nomePOS = QStringLiteral("Caixa 1");
    r.ordensPagamento.push_back(ordem);

    VendaAtendimentoDto at;
    at.base = base(v + QStringLiteral("-atendimento"), 12);
    at.idVenda = v;
    at.idMesa = QStringLiteral("mesa-4");
    at.identificador = QStringLiteral("Mesa 4");
    at.emFechamento = false;
    // The attendance has a version of its own, 2, different from the sale's 3, so mixing the two
    // up would be visible.
    at.versao = 2;
    r.atendimento = at;
    return r;
}

}  // namespace venda_completa
