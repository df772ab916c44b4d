/*
 * Exercises the in-memory stores of a sale: building them from a record, editing them, reading
 * their flags, totals and titles, and turning them back into a record. Most round-trip tests start
 * from one record that holds every kind of child, so a value lost on the way shows as a
 * difference. Time comes from a manual clock whose timers fire on request, which makes the 500 ms
 * delay before change tracking and the one-second delivery counter repeatable. The last tests
 * cover the card of a table and the transfer and merge requests, written through a tiny contract.
 */
#include <gtest/gtest.h>

#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include <nlohmann/json.hpp>

#include "modules/pdv/submodules/venda/dtos/venda_transferencia.h"
#include "modules/pdv/submodules/venda/stores/venda_atendimento_simple_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/produto/dtos/produto_dto.h"
#include "qt_printers.h"
#include "utilvano/exceptions/app_exception.h"
#include "venda_test_support.h"

using namespace venda_test;

namespace {

// A stored sale of every kind of child: a two-flavour line, a plain item with add-ons and an
// operator, a cancelled item, a card payment with its transaction, a removed payment, a
// customer, a delivery, an attendance, a fee and a payment order.
VendaDto vendaGravada(const QDateTime& agora)
{
    VendaDto v;
    v.base = BaseDtoFields{QStringLiteral("venda-1"), agora.addSecs(-3600), std::nullopt, agora.addSecs(-60)};
    v.codigoVenda = 42;
    v.codigoDispositivo = 7;
    v.tipoVenda = EnumTipoVenda::delivery;
    v.versao = 3;
    v.descontoPercentual = 10;
    v.descontoReais = 999;  // disagrees with the percent on purpose
    v.observacao = QStringLiteral("sem cebola");

    VendaItemComposicaoDto comp;
    comp.base.id = QStringLiteral("comp-1");
    comp.descricao = QStringLiteral("Pizza");
    comp.unidade = QStringLiteral("UN");
    comp.idProduto = QStringLiteral("pizza");
    // The composition is stored without items. The two lines that name comp-1 are attached when
    // the store is built, which is why the record written back has two items in it.
    v.composicoes = {comp};

    auto novoItem = [&](const char* id, const char* produto, double preco, double qtd) {
        VendaItemDto i;
        i.base = BaseDtoFields{QString::fromLatin1(id), agora.addSecs(-3000), std::nullopt, std::nullopt};
        i.idProduto = QString::fromLatin1(produto);
        i.idVenda = QStringLiteral("venda-1");
        i.descricao = QString::fromLatin1(produto);
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = preco;
        i.qtd = qtd;
        // Marks the discount as informed. The item factory ignores the percentage of a line
        // without this flag, so the 5 set below would be lost.
        i.informadoDescontoPercentualOuReais = true;
        return i;
    };
    // Two halves of one pizza: each flavour is its own line with quantity 0.5, and the shared
    // composition id ties them together.
    auto sabor1 = novoItem("i1", "calabresa", 40, 0.5);
    sabor1.idVendaItemComposicao = QStringLiteral("comp-1");
    auto sabor2 = novoItem("i2", "frango", 50, 0.5);
    sabor2.idVendaItemComposicao = QStringLiteral("comp-1");
    auto simples = novoItem("i3", "refri", 7, 2);
    simples.descontoPercentual = 5;
    simples.operador = VendaOperador{QStringLiteral("op-1"), QStringLiteral("Ana")};
    simples.comissaoPercentual = 3;
    VendaItemComplementoItemDto gelo;
    gelo.base.id = QStringLiteral("c1");
    gelo.descricao = QStringLiteral("Gelo");
    gelo.preco = 0.5;
    simples.vendaItemComplementoItems = {gelo};
    auto cancelado = novoItem("i4", "bolo", 20, 1);
    // A cancelled line stays in the list and in the record but is left out of the count of live
    // items.
    cancelado.cancelado = true;
    auto orfao = novoItem("i5", "agua", 3, 1);
    // Names a composition that the record does not hold, so the line has to load as a plain item
    // and not fail.
    orfao.idVendaItemComposicao = QStringLiteral("nao-existe");
    v.vendaItens = {sabor1, sabor2, simples, cancelado, orfao};

    VendaFormaPagamentoDto cartao;
    cartao.base = BaseDtoFields{QStringLiteral("pg-1"), agora.addSecs(-100), std::nullopt, std::nullopt};
    cartao.formaPagamento = EnumFormaPagamento::cartaoCredito;
    cartao.valor = 50;
    VendaFormaPagamentoTransacaoDto transacao;
    transacao.base.id = QStringLiteral("tr-1");
    transacao.idTransacao = QStringLiteral("T1");
    transacao.codigoAutorizacao = QStringLiteral("A1");
    transacao.nsuTransacao = QStringLiteral("N1");
    transacao.parcela = 1;
    transacao.modeloPos = posquin::EnumModeloPOS::stone;
    transacao.idVendaFormaPagamento = QStringLiteral("pg-1");
    cartao.transacao = transacao;
    VendaFormaPagamentoDto removido;
    // The third field is the deletion date: this payment was removed 50 seconds ago. It must
    // survive the round trip without counting as paid.
    removido.base = BaseDtoFields{QStringLiteral("pg-2"), agora.addSecs(-100), agora.addSecs(-50), std::nullopt};
    removido.formaPagamento = EnumFormaPagamento::dinheiro;
    removido.valor = 30;
    v.pagamento.formasPagamento = {cartao, removido};

    VendaClienteDto cliente;
    cliente.idCliente = QStringLiteral("cli-1");
    cliente.nomeCliente = QStringLiteral("Maria");
    cliente.cpfCliente = QStringLiteral("12345678909");
    cliente.idClienteEndereco = QStringLiteral("end-1");
    cliente.endereco = EnderecoDto{.logradouro = QStringLiteral("Rua A"), .numero = QStringLiteral("10")};
    v.cliente = cliente;

    VendaDelivery d;
    d.status = EnumDeliveryPedidoStatus::emPreparo;
    d.statusDataHora = agora.addSecs(-720);
    d.tipoEntrega = EnumDeliveryTipoEntrega::entregaNoEndereco;
    d.taxaEntrega = VendaDeliveryTaxaEntrega{QStringLiteral("Centro"), 5};
    d.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega,
                                         EnumDeliveryFormaPagamentoEntrega::dinheiro, 100, std::nullopt};
    v.delivery = d;

    VendaTaxaServicoDto taxa;
    taxa.base.id = QStringLiteral("tx-1");
    taxa.nome = QStringLiteral("Serviço");
    taxa.tipo = EnumTipoTaxaServico::percentual;
    taxa.valor = 10;
    taxa.selecionada = false;
    v.taxasServico = {taxa};

    v.ordensPagamento = {VendaOrdemPagamentoDto{BaseDtoFields{QStringLiteral("op-a"), agora, std::nullopt, std::nullopt}, 77,
                                                QStringLiteral("venda-1"), EnumStatusOrdemPagamento::pendente,
                                                QStringLiteral("POS 1")}};
    return v;
}

class VendaStoreTest : public ::testing::Test {
protected:
    // A fixture member, so the manual clock exists before a test builds its first store and
    // outlives the stores made in the test body.
    TimersManuais timers;
};

TEST_F(VendaStoreTest, ANewSaleHasItsDefaults)
{
    // No record means a new sale: it gets an id at once, so children can refer to it before
    // anything is saved.
    auto v = VendaStoreFactory::fromDto(std::nullopt);
    EXPECT_TRUE(v->base.peek().id.has_value());
    EXPECT_EQ(v->tipoVenda(), EnumTipoVenda::negociacao);
    EXPECT_EQ(v->versao(), 1);
    EXPECT_EQ(v->quantidadeItens(), 0);
    EXPECT_DOUBLE_EQ(v->descontoPercentual(), 0);
    EXPECT_FALSE(v->temPagamento());
    EXPECT_EQ(v->clienteDisplay(), QStringLiteral("Não selecionado"));
    EXPECT_EQ(v->pagoDescricaoDisplay(), QString());
    EXPECT_EQ(v->tituloVendaDisplay(), QStringLiteral("Negociação"));
    // The payment store is empty, yet the sale now reads as paid: this text depends on whether a
    // payment store is set, not on the amounts in it.
    v->setPagamento(std::make_shared<VendaPagamentoStore>());
    EXPECT_EQ(v->pagoDescricaoDisplay(), QStringLiteral("PAGO"));
}

// Loads the full record, checks what the stores show, then writes it back. Unchanged parts must
// come back equal, while derived amounts are calculated anew.
TEST_F(VendaStoreTest, FromRecordAndBack)
{
    const VendaDto gravada = vendaGravada(timers.agora);
    auto v = VendaStoreFactory::fromDto(gravada);

    ASSERT_EQ(v->quantidadeItens(), 5);
    ASSERT_EQ(v->composicoes().size(), 1u);
    EXPECT_EQ(v->composicoes()[0]->itensVivos().size(), 2u);
    EXPECT_EQ(v->listaItens()[4]->composicao, nullptr);  // names no composition of the record
    // Five lines give three: the two halves count as one pizza, the drink and the orphan as one
    // each, and the cancelled cake not at all.
    EXPECT_EQ(v->qtdItensNaoCancelados(), 3);
    EXPECT_EQ(v->listaItens()[2]->operador()->nome(), QStringLiteral("Ana"));
    // The record lists the add-ons that were chosen, so a stored one loads as selected.
    EXPECT_TRUE(v->listaItens()[2]->complementoItens()[0]->selecionado());
    EXPECT_DOUBLE_EQ(v->valorPago(), 50);  // the removed payment is left out
    EXPECT_EQ(v->pagamento()->formasPagamentos().size(), 1u);
    // formasPagamentos() filters the removed payments out, while formasPagamentosAll keeps them so
    // that their deletion can still be written.
    EXPECT_TRUE(v->pagamento()->formasPagamentosAll.items()[1]->deletado());
    EXPECT_EQ(v->dataHoraCriado(), gravada.base.dataHoraCriado);
    // The device code is padded to three digits and the sale number is not: 7 and 42 give 007.42.
    EXPECT_EQ(v->codigoVendaDisplay(), QStringLiteral("007.42"));
    EXPECT_EQ(v->tituloVendaDisplay(), QStringLiteral("Delivery"));

    const VendaDto dto = v->toDto();
    EXPECT_EQ(dto.base, gravada.base);
    EXPECT_EQ(dto.vendaItens.size(), 5);
    EXPECT_EQ(dto.composicoes.size(), 1);
    EXPECT_EQ(dto.composicoes[0].itens.size(), 2);
    EXPECT_EQ(dto.pagamento.formasPagamento.size(), 2);
    EXPECT_EQ(dto.pagamento.formasPagamento[1].base.dataHoraDeletado, gravada.pagamento.formasPagamento[1].base.dataHoraDeletado);
    EXPECT_EQ(dto.pagamento.formasPagamento[0].transacao->base.id, QStringLiteral("tr-1"));
    EXPECT_EQ(dto.cliente, gravada.cliente);
    EXPECT_EQ(dto.delivery, gravada.delivery);
    EXPECT_EQ(dto.ordensPagamento, gravada.ordensPagamento);
    EXPECT_EQ(dto.taxasServico.size(), 1);
    // The fee is 10 percent of the net total of the items, hence the division by ten.
    EXPECT_DOUBLE_EQ(dto.taxasServico[0].valorTotal, dto.valorTotalLiquidoItens / 10);  // written though not selected
    EXPECT_EQ(dto.versao, 3);
    // The reais follow the percent, not the record's stale value.
    EXPECT_DOUBLE_EQ(dto.descontoReais, v->preco.descontoReaisTotal());
    EXPECT_NE(dto.descontoReais, 999);
    // The stored record never set this flag on the sale itself; the store writes it together with
    // the discount.
    EXPECT_EQ(dto.informadoDescontoPercentualOuReais, true);
    EXPECT_DOUBLE_EQ(dto.valorTotal, v->valorTotal());

    // A second store from that record gives the same record again.
    auto outra = VendaStoreFactory::fromDto(dto);
    // The first conversion replaced stale values such as the 999, so the comparison is with dto
    // and not with the original: from there on, loading and writing must change nothing.
    EXPECT_EQ(outra->toDto(), dto);

    // A settlement paid with the sale comes back whole, rates and moment included, so the sale
    // can write its row.
    VendaDto comRecebimento = gravada;
    RecebimentoPagamentoDto r;
    r.base.id = QStringLiteral("rp-1");
    r.contaPagarReceber.base.id = QStringLiteral("cr-1");
    r.contaPagarReceber.documento = QStringLiteral("007.3-1/1");
    // Its amounts follow from the instalment, the copied rates and the moment: 30 days late.
    r.contaPagarReceber.vencimento = timers.agora.addDays(-30);
    r.contaPagarReceber.valor = 40;
    r.valor = 40;
    r.tipoJuros = EnumTipoJuros::composto;
    r.jurosPercentual = 2;
    r.multaPercentual = 1;
    r.jurosReais = 0.8;
    r.multaReais = 0.4;
    // Traced for 30 days late: interest of 2 percent on 40 is 0.80, the fine of 1 percent is 0.40,
    // and 40 + 0.80 + 0.40 = 41.20. The stores have to arrive at the same figures.
    r.valorLiquido = 41.2;
    r.dataLiquidacao = timers.agora;
    comRecebimento.recebimentosPagamentos.push_back(r);
    const VendaDto volta = VendaStoreFactory::fromDto(comRecebimento)->toDto();
    ASSERT_EQ(volta.recebimentosPagamentos.size(), 1u);
    const RecebimentoPagamentoDto& lido = volta.recebimentosPagamentos[0];
    EXPECT_EQ(lido.base.id, r.base.id);
    EXPECT_EQ(lido.tipoJuros, EnumTipoJuros::composto);
    EXPECT_EQ(lido.dataLiquidacao, r.dataLiquidacao);
    EXPECT_DOUBLE_EQ(lido.jurosPercentual, 2);
    EXPECT_DOUBLE_EQ(lido.jurosReais, 0.8);
    EXPECT_DOUBLE_EQ(lido.multaReais, 0.4);
    EXPECT_GT(lido.jurosReais, 0);
    EXPECT_DOUBLE_EQ(lido.valorLiquido, 40 + lido.jurosReais + lido.multaReais);
    EXPECT_EQ(lido.contaPagarReceber.documento, r.contaPagarReceber.documento);
    EXPECT_EQ(lido.contaPagarReceber.vencimento, r.contaPagarReceber.vencimento);

    // Without informed flag the item's percent is not taken.
    VendaItemDto semFlag = gravada.vendaItens[2];
    semFlag.informadoDescontoPercentualOuReais.reset();
    EXPECT_DOUBLE_EQ(VendaItemStoreFactory::fromDto(semFlag)->descontoPercentual(), 0);
}

// An item cannot exist without a product id, a description and a unit, whether it comes from a
// sale product, a product record or a stored line. A gap is refused when the store is built,
// before it can reach a total or a row.
TEST_F(VendaStoreTest, MissingValuesRefuseTheItem)
{
    ProdutoVenda semUnidade = produto("p1", 10);
    semUnidade.unidadeDescricao.reset();
    EXPECT_THROW(VendaItemStoreFactory::novo(semUnidade, 1, QStringLiteral("v")), ArgumentError);
    ProdutoVenda semId = produto("p1", 10);
    semId.id.reset();
    EXPECT_THROW(VendaItemStoreFactory::novo(semId, 1, QStringLiteral("v")), ArgumentError);
    // From a product record: its own price, costs, unit places and print point.
    ProdutoDto p;
    p.base.id = QStringLiteral("p9");
    p.descricao = QStringLiteral("Pizza");
    p.prodUnidade->descricao = QStringLiteral("KG");
    p.prodUnidade->numeroCasasDecimais = 3;
    p.precoCusto = 4;
    p.outrosCustos = 10;
    p.margem = 50;
    p.precoVenda = 12.5;
    p.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
    p.pontoImpressao->base.id = QStringLiteral("cozinha");
    const auto doProduto = VendaItemStoreFactory::novo(p, 0.5, QStringLiteral("v"));
    EXPECT_EQ(doProduto->idProduto, QStringLiteral("p9"));
    EXPECT_EQ(doProduto->descricaoUnidade(), QStringLiteral("KG"));
    EXPECT_EQ(doProduto->casasDecimaisUnidade(), 3);
    // The price is the product's own 12.5 and is not worked out from cost and margin.
    EXPECT_DOUBLE_EQ(doProduto->valorUnitario(), 12.5);
    // The bare cost of 4; the other costs of 10 are not folded into it.
    EXPECT_DOUBLE_EQ(doProduto->precoCustoUnitario(), 4);
    EXPECT_EQ(doProduto->idPontoImpressaoConfig, QStringLiteral("cozinha"));
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // so without it the braced list would have no common element type and the loop would not
    // compile.
    for (auto apagar : {+[](ProdutoDto& x) { x.base.id.reset(); }, +[](ProdutoDto& x) { x.descricao.reset(); },
                        +[](ProdutoDto& x) { x.prodUnidade = ProdUnidadeDto{}; }}) {
        // Each pass starts from a copy of the complete product, so exactly one value is missing
        // when the factory is called.
        ProdutoDto faltando = p;
        apagar(faltando);
        EXPECT_THROW(VendaItemStoreFactory::novo(faltando, 1, QStringLiteral("v")), ArgumentError);
    }
    VendaItemDto semDescricao;
    semDescricao.idProduto = QStringLiteral("p");
    semDescricao.unidade = QStringLiteral("UN");
    EXPECT_THROW(VendaItemStoreFactory::fromDto(semDescricao), ArgumentError);

    // A missing form of payment is reported as an AppException with a readable message, unlike the
    // ArgumentError of the item factory, so callers must expect both kinds.
    VendaFormaPagamentoDto semForma;
    try {
        VendaFormaPagamentoStoreFactory::fromDto(semForma);
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Forma de pagamento não informada."));
    }
}

// The store compares itself with a hash of its values taken 500 ms after loading. Until that
// exists no edit counts, and afterwards a value that returns to what it was clears the flag again.
TEST_F(VendaStoreTest, ChangedOnlyAfterTheHashAndOnlyWhileAListedValueDiffers)
{
    auto v = VendaStoreFactory::fromDto(vendaGravada(timers.agora));
    v->observacao.setValue(QStringLiteral("outra"));
    EXPECT_FALSE(v->alterada());  // before the 500 ms
    // Put back before the timer fires. The hash is taken from the values of that moment, so
    // another text here would have become the unchanged state.
    v->observacao.setValue(QStringLiteral("sem cebola"));
    ASSERT_EQ(timers.disparar(500), 1);
    EXPECT_FALSE(v->alterada());

    v->observacao.setValue(QStringLiteral("com cebola"));
    EXPECT_TRUE(v->alterada());
    v->observacao.setValue(QStringLiteral("sem cebola"));
    EXPECT_FALSE(v->alterada());

    // An id alone is no edit.
    v->base.setValue(BaseStoreFields());
    EXPECT_FALSE(v->alterada());

    // An edit and its exact reverse. Each pair touches a different child, so a child missing from
    // the hash fails under its own name.
    struct Edicao {
        const char* nome;
        std::function<void(VendaStore&)> editar;
        std::function<void(VendaStore&)> desfazer;
    };
    const Edicao edicoes[] = {
        {"item quantity", [](VendaStore& s) { s.listaItens()[2]->setQtd(3); }, [](VendaStore& s) { s.listaItens()[2]->setQtd(2); }},
        {"add-on deselected", [](VendaStore& s) { s.listaItens()[2]->complementoItens()[0]->setSelecionado(false); },
         [](VendaStore& s) { s.listaItens()[2]->complementoItens()[0]->setSelecionado(true); }},
        {"payment value", [](VendaStore& s) { s.pagamento()->formasPagamentos()[0]->setValor(51); },
         [](VendaStore& s) { s.pagamento()->formasPagamentos()[0]->setValor(50); }},
        {"sale discount", [](VendaStore& s) { s.descontoPercentual.setValue(0); },
         [](VendaStore& s) { s.descontoPercentual.setValue(10); }},
        {"delivery status", [](VendaStore& s) { s.delivery()->setStatus(EnumDeliveryPedidoStatus::saiuParaEntrega); },
         [](VendaStore& s) { s.delivery()->setStatus(EnumDeliveryPedidoStatus::emPreparo); }},
        {"customer name", [](VendaStore& s) { s.cliente()->nome.setValue(QStringLiteral("Mara")); },
         [](VendaStore& s) { s.cliente()->nome.setValue(QStringLiteral("Maria")); }},
        {"order status", [](VendaStore& s) { s.ordensPagamento()->items()[0]->status.setValue(EnumStatusOrdemPagamento::cancelada); },
         [](VendaStore& s) { s.ordensPagamento()->items()[0]->status.setValue(EnumStatusOrdemPagamento::pendente); }},
        {"fee selected", [](VendaStore& s) { s.taxasServico()->items()[0]->selecionada.setValue(true); },
         [](VendaStore& s) { s.taxasServico()->items()[0]->selecionada.setValue(false); }},
        {"item cancelled", [](VendaStore& s) { s.listaItens()[0]->cancelado.setValue(true); },
         [](VendaStore& s) { s.listaItens()[0]->cancelado.setValue(false); }},
    };
    // The cases run one after another on the same sale, so each desfazer has to restore the
    // starting state fully or the cases after it would start out as changed.
    for (const auto& e : edicoes) {
        SCOPED_TRACE(e.nome);
        e.editar(*v);
        EXPECT_TRUE(v->alterada());
        e.desfazer(*v);
        EXPECT_FALSE(v->alterada());
    }
}

// New identities make the sale and its children count as unsaved, without losing who belongs to
// whom or which payments were removed.
TEST_F(VendaStoreTest, NewIdentitiesKeepDeletionsAndLinks)
{
    auto v = VendaStoreFactory::fromDto(vendaGravada(timers.agora));
    // The stored record has no attendance, so one is added here to check that it is relinked along
    // with the rest.
    auto atendimento = std::make_shared<VendaAtendimentoStore>(BaseStoreFields(), QStringLiteral("venda-1"), QStringLiteral("12"), 1);
    v->atendimento.setValue(atendimento);
    const auto removido = v->pagamento()->formasPagamentosAll.items()[1];
    const auto cartao = v->pagamento()->formasPagamentosAll.items()[0];
    const auto idAntigoCartao = cartao->base->id;
    v->recriarIds();
    const QString s = *v->base.peek().id;
    EXPECT_NE(s, QStringLiteral("venda-1"));
    // The missing creation date is what marks a record as not yet saved, so it has to be cleared
    // along with the change of id.
    EXPECT_FALSE(v->base.peek().dataHoraCriado);
    EXPECT_NE(cartao->base->id, idAntigoCartao);
    EXPECT_EQ(cartao->idVenda, s);
    // The transaction refers to its payment by id and must follow the new one, or it would point
    // to the payment of the old sale.
    EXPECT_EQ(cartao->transacao()->idVendaFormaPagamento, *cartao->base->id);
    EXPECT_NE(cartao->transacao()->base.id, QStringLiteral("tr-1"));
    // The deletion mark stays while the creation date goes, so a removed payment does not come
    // back to life in the new sale.
    EXPECT_TRUE(removido->base->dataHoraDeletado.has_value());
    EXPECT_FALSE(removido->base->dataHoraCriado);
    for (const auto& i : v->listaItens()) {
        EXPECT_EQ(i->idVenda, s);
        EXPECT_FALSE(i->base.peek().dataHoraCriado);
        for (const auto& c : i->complementoItens()) EXPECT_EQ(c->idVendaItem, i->base.peek().id);
    }
    EXPECT_EQ(v->composicoes()[0]->idVenda, s);
    EXPECT_EQ(atendimento->idVenda, s);
    EXPECT_FALSE(atendimento->base.dataHoraCriado);
    const VendaDto dto = v->toDto();
    // Both the composition and its lines got new ids. The written line must name the new id of the
    // composition, or the two halves would fall apart on the next load.
    EXPECT_EQ(dto.vendaItens[0].idVendaItemComposicao, dto.composicoes[0].base.id);
    // A caller may supply the identity, but it has to contain an id. Freshly made fields already
    // have one, so it is removed here to provoke the refusal.
    BaseStoreFields semId;
    semId.id.reset();
    EXPECT_THROW(v->recriarIds(semId), ArgumentError);
    BaseStoreFields dada;
    v->recriarIds(dada);
    EXPECT_EQ(v->base.peek().id, dada.id);
}

// copyWith takes over the child stores themselves and not copies of them. An item added through a
// therefore shows up in b as well: 5 + 1 = 6.
TEST_F(VendaStoreTest, CopyWithSharesTheChildren)
{
    auto a = VendaStoreFactory::fromDto(std::nullopt);
    auto b = VendaStoreFactory::fromDto(vendaGravada(timers.agora));
    a->copyWith(*b);
    item(*a, "novo", 1);
    EXPECT_EQ(b->quantidadeItens(), 6);
    EXPECT_EQ(a->pagamento(), b->pagamento());
    EXPECT_EQ(a->versao(), 3);
    EXPECT_EQ(a->base.peek().id, QStringLiteral("venda-1"));
}

TEST_F(VendaStoreTest, TitlesFlagsAndTheLastPaymentOrder)
{
    VendaStore v(false, 1);
    v.setTipoVenda(EnumTipoVenda::atendimento);
    EXPECT_EQ(v.tituloVendaDisplay(), QStringLiteral("Atendimento"));
    auto a = std::make_shared<VendaAtendimentoStore>(BaseStoreFields(), std::nullopt, QStringLiteral("12"), 1,
                                                     QStringLiteral("mesa"), QStringLiteral("comanda"));
    v.atendimento.setValue(a);
    // The attendance has both a table and a tab id, and the table decides the title.
    EXPECT_EQ(v.tituloVendaDisplay(), QStringLiteral("Mesa 12"));
    a->idMesa.reset();
    // idMesa is a plain field whose change notifies nobody, so the attendance is taken out and put
    // back to have the title computed again.
    v.atendimento.setValue(nullptr);
    v.atendimento.setValue(a);
    EXPECT_EQ(v.tituloVendaDisplay(), QStringLiteral("Comanda 12"));
    EXPECT_EQ(v.tituloVendaPAFDisplay(), QStringLiteral("Conta de Cliente 12"));

    // Pick-up without a note: the button follows the payments, whatever the status.
    auto d = std::make_shared<VendaDeliveryStore>(EnumDeliveryPedidoStatus::aberto, timers.agora);
    d->setTipoEntrega(EnumDeliveryTipoEntrega::retiradaNoLocal);
    v.delivery.setValue(d);
    // Neither a payment nor a note yet, so the button stays hidden. A payment brings it up, and an
    // existing note hides it again.
    EXPECT_FALSE(v.showButtonNFCe());
    v.setPagamento(std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{pagamento(EnumFormaPagamento::pix, 1)}));
    EXPECT_TRUE(v.showButtonNFCe());
    v.idNotaFiscal.setValue(QStringLiteral("nf"));
    EXPECT_FALSE(v.showButtonNFCe());

    // With no payment order at all this is already true, so callers cannot take it as proof that
    // an order was cancelled.
    EXPECT_TRUE(v.ultimaOrdemPagamentoCancelada());
    auto ordem = [&](const char* id, std::optional<QDateTime> criado, EnumStatusOrdemPagamento s) {
        return std::make_shared<VendaOrdemPagamentoStore>(BaseStoreFields(BaseStoreFields::Campos{.id = QString::fromLatin1(id), .dataHoraCriado = criado}),
                                                          1, std::nullopt, s, QStringLiteral("POS"));
    };
    // Given out of order on purpose. set() puts the undated order first, and the last order is the
    // one created most recently, so the finished one of today decides and not the pending one
    // without a date.
    v.ordensPagamento()->set({ordem("nova", timers.agora, EnumStatusOrdemPagamento::finalizada),
                              ordem("sem-data", std::nullopt, EnumStatusOrdemPagamento::pendente),
                              ordem("velha", timers.agora.addDays(-1), EnumStatusOrdemPagamento::cancelada)});
    EXPECT_EQ(v.statusUltimaOrdemPagamento(), EnumStatusOrdemPagamento::finalizada);
    EXPECT_EQ(*v.ordensPagamento()->items()[0]->base.id, QStringLiteral("sem-data"));
    EXPECT_TRUE(v.ultimaOrdemPagamentoFinalizada());
    EXPECT_FALSE(v.ordensPagamento()->items()[0]->podeAlterarVenda());
}

// Removal depends on whether the payment was saved: a stored one is kept and marked, a new one
// simply leaves the list.
TEST_F(VendaStoreTest, RemovingPaymentsAndTheRecordTotalLeavesRemovedOnesOut)
{
    VendaPagamentoStore p;
    auto novo = pagamento(EnumFormaPagamento::dinheiro, 10.005);
    auto salvo = pagamento(EnumFormaPagamento::cartaoDebito, 0.001);
    // The creation date is what makes this payment count as already saved.
    salvo->base->dataHoraCriado = timers.agora;
    p.adicionarPagamento(novo);
    p.adicionarPagamento(salvo);
    // The store rounds to cents, so 10.005 + 0.001 = 10.006 shows as 10.01, while the record keeps
    // the unrounded sum.
    EXPECT_DOUBLE_EQ(p.valorTotalPago(), 10.01);
    EXPECT_DOUBLE_EQ(p.toDto().valorTotalPago(), 10.006);

    p.removerPagamento(salvo);
    EXPECT_TRUE(salvo->deletado());
    EXPECT_TRUE(salvo->pagamentoCanceladoPeloUsuario());
    EXPECT_EQ(salvo->base->dataHoraDeletado, timers.agora);
    EXPECT_EQ(p.formasPagamentos().size(), 1u);
    EXPECT_FALSE(p.temPagamentoEmCartao());
    // The record still carries the removed payment (so saving soft-deletes its row), but its
    // total no longer counts it.
    EXPECT_EQ(p.toDto().formasPagamento.size(), 2);
    EXPECT_DOUBLE_EQ(p.toDto().valorTotalPago(), 10.005);

    p.removerPagamento(novo);
    // The one left is the stored payment, which has to stay so that its deletion can be written.
    EXPECT_EQ(p.formasPagamentosAll.size(), 1u);

    // A saved payment whose id is not in the list changes nothing.
    auto estranho = pagamento(EnumFormaPagamento::pix, 5);
    estranho->base->dataHoraCriado = timers.agora;
    p.removerPagamento(estranho);
    EXPECT_FALSE(estranho->deletado());
}

// The identity of a typed code is made when the code is entered and not at each conversion.
// Otherwise two saves of the same payment would give its transaction two different ids.
TEST_F(VendaStoreTest, TypedAuthorisationCodeKeepsOneIdentity)
{
    auto p = pagamento(EnumFormaPagamento::cartaoCredito, 20);
    p->transacao.setValue(VendaFormaPagamentoTransacaoStoreFactory::codigoAutorizacaoDigitado(QStringLiteral("123456"),
                                                                                              *p->base->id, timers.agora));
    const auto a = p->toDto();
    const auto b = p->toDto();
    ASSERT_TRUE(a.transacao && b.transacao);
    EXPECT_EQ(a.transacao->base.id, b.transacao->base.id);
    EXPECT_FALSE(p->transacaoAtiva());  // a typed code is never an active transaction
    EXPECT_TRUE(a.transacao->modeloPos == posquin::EnumModeloPOS::naoIntegrado);
    EXPECT_EQ(a.infoParcelaPOS(), QString());
}

// The text is recalculated on each tick of the timer, so moving the clock alone does not change
// it. The status decides whether the timer runs.
TEST_F(VendaStoreTest, DeliveryElapsedTimeFollowsTheOneSecondTimer)
{
    auto d = std::make_shared<VendaDeliveryStore>(EnumDeliveryPedidoStatus::aberto, timers.agora.addSecs(-30));
    EXPECT_EQ(d->timeDisplay(), QStringLiteral("30 segundos"));
    d->playTimer();
    // A second start must not add another timer, so the count below stays at one.
    d->playTimer();
    EXPECT_EQ(timers.ativos(1000), 1);
    // Still 30 seconds old: with the timer running, anything under a minute reads as now. Thirty
    // more seconds make one minute, and eleven more minutes make twelve.
    EXPECT_EQ(d->timeDisplay(), QStringLiteral("Agora"));
    timers.agora = timers.agora.addSecs(30);
    timers.disparar(1000);
    EXPECT_EQ(d->timeDisplay(), QStringLiteral("1 minuto"));
    timers.agora = timers.agora.addSecs(11 * 60);
    timers.disparar(1000);
    EXPECT_EQ(d->timeDisplay(), QStringLiteral("12 minutos"));

    // A finished delivery stops the timer and keeps its last text. Going back to an active status
    // starts it again without a call to playTimer.
    d->setStatus(EnumDeliveryPedidoStatus::finalizado);
    EXPECT_EQ(timers.ativos(1000), 0);
    EXPECT_EQ(d->timeDisplay(), QStringLiteral("12 minutos"));
    d->setStatus(EnumDeliveryPedidoStatus::saiuParaEntrega);
    EXPECT_EQ(timers.ativos(1000), 1);
    d->stopTimer();
    // Stopping twice is harmless, so callers need not know whether the timer is running.
    d->stopTimer();
    EXPECT_EQ(timers.ativos(1000), 0);

    // The end of the window, 20:00, is passed before its start, 19:30. The texts below show them
    // in the natural order, and 6 March 2026 is a Friday.
    auto ifood = std::make_shared<VendaDeliveryIFoodStore>(true, false, QStringLiteral("1234"), true,
                                                           QDateTime(QDate(2026, 3, 6), QTime(20, 0)),
                                                           QDateTime(QDate(2026, 3, 6), QTime(19, 30)), QStringLiteral("if-1"));
    auto pedido = std::make_shared<VendaDeliveryStore>(EnumDeliveryPedidoStatus::aguardandoConfirmacao, timers.agora,
                                                       VendaDeliveryStore::Campos{.iFood = ifood});
    pedido->playTimer();
    // The flag is set on the child store, yet the delivery that holds it stops its timer, so the
    // delivery has to watch the child.
    ifood->canceladoPeloIFood.setValue(true);
    EXPECT_FALSE(pedido->timerAtivo());
    EXPECT_EQ(ifood->agendamentoDisplay(), QStringLiteral("Agendado: Sex. 19:30 - 20:00"));
    EXPECT_EQ(ifood->agendamentoDisplayCompleto(), QStringLiteral("Agendado para: Sexta-feira, dia 6 das 19:30 às 20:00"));
    // The request arrives after the order was cancelled and leaves the flag false.
    ifood->setConsumidorSolicitouCancelamento();
    EXPECT_FALSE(ifood->consumidorSolicitouCancelamento());
    ifood->agendado.setValue(false);
    EXPECT_EQ(ifood->agendamentoDisplay(), QStringLiteral("Sem agendamento."));
}

TEST_F(VendaStoreTest, RecordDisplays)
{
    struct Caso {
        std::optional<int> dispositivo, venda;
        const char* esperado;
    };
    // Padding is a minimum width and not a cut: 0 becomes 000, 12 becomes 012 and 1234 stays
    // whole.
    for (const Caso& c : {Caso{0, 1, "000.1"}, Caso{12, 40, "012.40"}, Caso{1234, 5, "1234.5"}})
        EXPECT_EQ(VendaDisplay::codigoVenda(c.dispositivo, c.venda), QString::fromLatin1(c.esperado));
    VendaDto v;
    EXPECT_EQ(v.tituloVendaDisplay(), QStringLiteral("Negociação"));
    v.tipoVenda = EnumTipoVenda::atendimento;
    v.atendimento = VendaAtendimentoDto{.identificador = QStringLiteral("3")};
    EXPECT_EQ(v.tituloVendaDisplay(), QStringLiteral("Atendimento 3"));
    // With neither a table nor a tab id, the attendance is shown as a loose one under its
    // identifier.
    EXPECT_EQ(v.tipoVendaDisplay(), QStringLiteral("(avulso 3)"));
    v.atendimento->idComanda = QStringLiteral("c");
    EXPECT_EQ(v.tituloVendaDisplay(), QStringLiteral("Comanda 3"));
    EXPECT_EQ(v.tituloVendaPAFDisplay(), QStringLiteral("Conta de Cliente 3"));
    v.tipoVenda = EnumTipoVenda::delivery;
    v.delivery = VendaDelivery{.tipoEntrega = EnumDeliveryTipoEntrega::entregaNoEndereco};
    v.cliente = VendaClienteDto{.cnpjCliente = QStringLiteral("11222333000181"), .nomeCliente = QStringLiteral("X")};
    // The customer has a name and a CNPJ, but this check wants a CPF. A CPF of blanks counts as
    // missing, so the answer changes only with a filled one.
    EXPECT_FALSE(v.isEntregaEndereco());
    v.cliente->cpfCliente = QStringLiteral("   ");
    EXPECT_FALSE(v.isEntregaEndereco());
    v.cliente->cpfCliente = QStringLiteral("12345678909");
    EXPECT_TRUE(v.isEntregaEndereco());
    EXPECT_EQ(v.tipoVendaDisplay(), QStringLiteral("(delivery)"));
    EXPECT_EQ(EnumTipoVendaHelper::getByValue(4), std::nullopt);
    EXPECT_EQ(EnumVendaSituacaoHelper::getByValue(0), std::nullopt);
    EXPECT_EQ(EnumVendaSituacaoHelper::getByValue(1), EnumVendaSituacao::qualquer);
    // The stored integers of the forms of payment are not their positions.
    EXPECT_EQ(FormaPagamento::getByValue(4), EnumFormaPagamento::cartaoDebito);
    EXPECT_EQ(FormaPagamento::value(EnumFormaPagamento::pix), 3);
    EXPECT_EQ(FormaPagamento::getByValue(8), std::nullopt);
}

}  // namespace

// The card of a table or tab: from the grid's record and straight from a refreshed sale.
TEST_F(VendaStoreTest, TableCardEntryFromItsRecordAndFromTheSale)
{
    VendaAtendimentoSimpleDto dto;
    dto.atendimento.base.id = QStringLiteral("at-1");
    dto.atendimento.idVenda = QStringLiteral("venda-1");
    dto.atendimento.idMesa = QStringLiteral("mesa-3");
    dto.atendimento.identificador = QStringLiteral("3");
    dto.idVenda = QStringLiteral("venda-1");
    dto.observacao = QStringLiteral("janela");
    dto.temPagamento = true;
    dto.versao = 4;
    const auto card = VendaAtendimentoSimpleStoreFactory::fromDto(dto);
    // The round trip has to be lossless, since the card is built from the grid's record and
    // compared with it as a whole.
    EXPECT_EQ(card->toDto(), dto);
    EXPECT_EQ(card->toString(), "atendimento: 3");

    auto venda = std::make_shared<VendaStore>(false, 6, VendaStore::Campos{.observacao = QStringLiteral("sem gelo"),
                                                                           .tipoVenda = EnumTipoVenda::atendimento,
                                                                           .atendimento = card->atendimento.peek()});
    item(*venda, "p1", 10);
    venda->setPagamento(std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{pagamento(EnumFormaPagamento::pix, 4)}));
    const auto daVenda = VendaAtendimentoSimpleStoreFactory::fromVenda(*venda);
    // The pointers are compared: the card uses the sale's own attendance store, so a later change
    // there is seen from both.
    EXPECT_EQ(daVenda->atendimento.peek(), card->atendimento.peek());
    EXPECT_EQ(daVenda->idVenda, venda->base.peek().id);
    EXPECT_EQ(daVenda->observacao, QStringLiteral("sem gelo"));
    EXPECT_TRUE(daVenda->temPagamento);
    // The version is that of the sale, 6, and not the 4 of the first card, even though both share
    // the attendance.
    EXPECT_EQ(daVenda->versao, 6);
}

namespace {
// A sale contract reduced to the sale's id and the stamped device.
class ContratoDeTeste : public IVendaContract {
public:
    nlohmann::ordered_json toJson(const VendaDto& v, const std::optional<QString>& idDispositivo) const override
    {
        // An absent device is written as an explicit null. The ordered JSON type keeps the keys as
        // inserted, which lets the tests compare the dumped text directly.
        return {{"id", v.base.id.value_or(QString()).toStdString()},
                {"idDispositivo", idDispositivo ? nlohmann::ordered_json(idDispositivo->toStdString()) : nlohmann::ordered_json()}};
    }
    VendaDto fromJson(const nlohmann::ordered_json& j) const override
    {
        // Has a message of its own, so a test can tell a refusal by the contract from one by the
        // request that calls it.
        if (!j.is_object()) throw AppException(QStringLiteral("contrato ilegível"));
        VendaDto v;
        v.base.id = QString::fromStdString(j.at("id").get<std::string>());
        return v;
    }
};
}  // namespace

TEST_F(VendaStoreTest, TransferAndMergeRequestsCarryEverySaleStampedWithTheDevice)
{
    const ContratoDeTeste contrato;
    VendaDto a, b, c;
    a.base.id = QStringLiteral("a");
    b.base.id = QStringLiteral("b");
    c.base.id = QStringLiteral("c");
    const auto t = VendaTransferencia{a, b, QStringLiteral("disp")}.toJson(contrato);
    EXPECT_EQ(t.dump(), R"({"vendaOrigem":{"id":"a","idDispositivo":"disp"},"vendaDestino":{"id":"b","idDispositivo":"disp"}})");

    const auto lida = VendaTransferencia::fromJson(t, contrato);
    EXPECT_EQ(lida.vendaOrigem.base.id, QStringLiteral("a"));
    EXPECT_EQ(lida.vendaDestino.base.id, QStringLiteral("b"));
    // The device is stamped into each sale and not kept on the request, so reading the request
    // back leaves it empty.
    EXPECT_FALSE(lida.idDispositivo);
    // A missing destination, a null destination and a document that is no object: all three must
    // end in the same message.
    for (const char* ruim : {R"({"vendaOrigem":{"id":"a"}})", R"({"vendaOrigem":{"id":"a"},"vendaDestino":null})", "[]"}) {
        try {
            VendaTransferencia::fromJson(nlohmann::ordered_json::parse(ruim), contrato);
            ADD_FAILURE() << ruim;
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Houve um erro ao retornar os dados da nuvem.")) << ruim;
        }
    }
    // A failure of the contract itself passes through.
    try {
        // The origin is present and not null, so it gets past the checks of the request and is
        // turned down by the contract, whose message must not be replaced.
        VendaTransferencia::fromJson(nlohmann::ordered_json::parse(R"({"vendaOrigem":1,"vendaDestino":{"id":"b"}})"), contrato);
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("contrato ilegível"));
    }

    const FinalizarAtendimentos sozinha{c, {}, QStringLiteral("disp")};
    // With no sale to delete the key is still written, with an empty list.
    EXPECT_EQ(sozinha.toJson(contrato).dump(), R"({"venda":{"id":"c","idDispositivo":"disp"},"vendasADeletar":[]})");
    // Without a device, each sale in the list carries the null itself, in the order in which the
    // sales were given.
    const FinalizarAtendimentos duas{c, {a, b}, std::nullopt};
    EXPECT_EQ(duas.toJson(contrato)["vendasADeletar"].dump(),
              R"([{"id":"a","idDispositivo":null},{"id":"b","idDispositivo":null}])");
}
