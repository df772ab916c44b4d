/*
 * Checks the money arithmetic of a sale held in memory: item prices, discounts, fees, the sharing
 * of discount and delivery fee among the items, and the division of payments between settlements
 * and the sale. Tests fill a VendaStore through small helpers, then read totals from the store or
 * from the record that toDto makes. Totals follow later changes to items, fees and discounts,
 * while the division of payments is read after a call to calcularValorFormasPagamentoOperacao. The
 * amounts are picked so that rounding to the cent, leftovers and cancelled items change the
 * outcome.
 */
#include <gtest/gtest.h>

#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "qt_printers.h"
#include "utilvano/exceptions/app_exception.h"
#include "venda_test_support.h"

using namespace venda_test;

namespace {

// GoogleTest builds a new fixture for each test, so the shared sale starts without items, fees or
// payments each time. The helpers hand back the same object the sale holds, so a test can alter it
// afterwards and see the sale's figures change.
class VendaPrecoTest : public ::testing::Test {
protected:
    TimersManuais timers;
    VendaStore venda{false, 1};

    // Replaces the sale's delivery and also turns the sale into a delivery one.
    void taxaEntrega(double valor)
    {
        auto d = std::make_shared<VendaDeliveryStore>(EnumDeliveryPedidoStatus::aberto, timers.agora);
        d->setTaxaEntrega(VendaDeliveryTaxaEntregaStoreFactory::fromTaxaEntrega(QStringLiteral("Bairro"), valor));
        venda.delivery.setValue(d);
        venda.setTipoVenda(EnumTipoVenda::delivery);
    }
    // A fee that is not selected is still added to the sale's list but adds nothing to the totals.
    TaxaServicoPtr taxaServico(EnumTipoTaxaServico tipo, double valor, bool selecionada = true)
    {
        auto t = std::make_shared<VendaTaxaServicoStore>();
        t->nome = QStringLiteral("Serviço");
        t->tipo = static_cast<int>(tipo);
        t->valor = valor;
        t->selecionada.setValue(selecionada);
        venda.taxasServico()->add(t);
        return t;
    }
    // A settlement raises what the sale has to collect: an item of 50 with settlements of 30 and
    // 20 gives a total of 100. Without a due date the field is left as it was built.
    RecebimentoPtr recebimento(double valor, std::optional<QDate> vencimento)
    {
        // No rates: the settlement's net value is its amount.
        auto r = std::make_shared<RecebimentoPagamentoStore>();
        r->valor = valor;
        r->contaPagarReceber.valor = valor;
        if (vencimento) r->contaPagarReceber.vencimento = QDateTime(*vencimento, QTime(0, 0));
        venda.recebimentos()->add(r);
        return r;
    }
    // The order of the list is not the order in which the payments are used; the tests below pass
    // cash before a card and a card before store credit to show it.
    std::shared_ptr<VendaPagamentoStore> pagar(std::vector<FormaPagamentoPtr> formas)
    {
        auto p = std::make_shared<VendaPagamentoStore>(std::move(formas));
        venda.setPagamento(p);
        return p;
    }
};

// Each step starts from an amount already rounded to cents: 3 x 10.99 is 32.97, the add-on brings
// 3 x 2.50 = 7.50, and 10% of 40.47 is 4.047, held as 4.05. The commission is 5% of the remaining
// 36.42, 1.821, held as 1.82.
TEST_F(VendaPrecoTest, ItemPricesRoundAtEachStep)
{
    auto i = item(venda, "p1", 10.99, 3);
    // The false leaves the second add-on unchosen: it is missing from both the 7.50 and the text.
    i->setComplementoItens({complemento("Bacon", 2.50), complemento("Ovo", 4.0, false)});
    i->descontoPercentual.setValue(10);
    i->setComissaoPercentual(5);
    EXPECT_DOUBLE_EQ(i->valorTotalBruto(), 32.97);
    EXPECT_DOUBLE_EQ(i->preco.valorTotalAcrescimos(), 7.50);
    EXPECT_DOUBLE_EQ(i->preco.baseCalculoDesconto(), 40.47);
    EXPECT_DOUBLE_EQ(i->descontoReais(), 4.05);
    EXPECT_DOUBLE_EQ(i->valorTotalLiquido(), 40.47 - 4.05);
    EXPECT_DOUBLE_EQ(i->comissaoReais(), 1.82);
    EXPECT_EQ(i->itensComplementosComValoresCalculadosDisplay(), QStringLiteral("*Bacon R$\u00a07,50"));

    // A null price counts 0 and shows the description alone; a deleted entry counts nowhere.
    auto semPreco = complemento("Cebola", std::nullopt);
    auto deletado = complemento("Queijo", 3.0);
    deletado->base.peek()->dataHoraDeletado = timers.agora;
    i->setComplementoItens({semPreco, deletado});
    EXPECT_DOUBLE_EQ(i->valorComplementosProdutoUnitario(), 0);
    EXPECT_EQ(i->itensComplementosComValoresCalculadosDisplay(), QStringLiteral("*Cebola"));
    // The record keeps both entries, the deleted one included; only the sums and the text pass
    // over it. The missing price is written as 0.
    EXPECT_EQ(i->toDto(venda).vendaItemComplementoItems.size(), 2);
    EXPECT_DOUBLE_EQ(i->toDto(venda).vendaItemComplementoItems[0].preco, 0);

    // A missing quantity is taken as 0, which brings the net total to 0 as well.
    EXPECT_DOUBLE_EQ(i->setQtd(std::nullopt), 0);
    EXPECT_DOUBLE_EQ(i->valorTotalLiquido(), 0);
}

TEST_F(VendaPrecoTest, SaleTotalsWithFeesAndAPercentDiscount)
{
    item(venda, "p1", 60);
    item(venda, "p2", 40);
    // The high price makes it plain if a cancelled item slips into a total.
    auto cancelado = item(venda, "p3", 1000);
    cancelado->cancelado.setValue(true);
    taxaEntrega(10);
    venda.descontoPercentual.setValue(10);
    EXPECT_DOUBLE_EQ(venda.valorTotalLiquidoItens(), 100);
    // The sale's discount is taken on the items plus the delivery fee: 10% of 100 + 10 is 11,
    // which leaves 99.
    EXPECT_DOUBLE_EQ(venda.preco.baseCalculoDesconto(), 110);
    EXPECT_DOUBLE_EQ(venda.preco.descontoReaisTotal(), 11);
    EXPECT_DOUBLE_EQ(venda.preco.valorTotalLiquido(), 99);
    EXPECT_DOUBLE_EQ(venda.valorTotal(), 99);
    // One count includes the cancelled item and the other does not.
    EXPECT_EQ(venda.quantidadeItens(), 3);
    EXPECT_EQ(venda.qtdItensNaoCancelados(), 2);

    // A percent fee is taken on the items' net total, product first, then the sum is rounded.
    taxaServico(EnumTipoTaxaServico::percentual, 10);
    taxaServico(EnumTipoTaxaServico::valor, 2.5, false);
    // 10% of the items' 100, with the unselected 2.50 left out. Fees are then 20, the discount is
    // 10% of 120 and the total is 120 - 12 = 108.
    EXPECT_DOUBLE_EQ(venda.valorTotalTaxasServico(), 10);
    EXPECT_DOUBLE_EQ(venda.valorTotalTaxas(), 20);
    EXPECT_DOUBLE_EQ(venda.valorTotal(), 108);
}

// The typed 10 over a base of 30 is stored as 33.33333%, and the reais are worked out again at
// each reading: 9.999999 rounds back to 10.00. With the base at 60 the same percentage gives
// 19.999998, read as 20.00.
TEST_F(VendaPrecoTest, DiscountTypedInReaisIsHeldAsAPercentOfTheBase)
{
    item(venda, "p1", 10);
    item(venda, "p2", 10);
    item(venda, "p3", 10);
    venda.preco.setDescontoReaisTotal(10);
    EXPECT_DOUBLE_EQ(venda.descontoPercentual(), 33.33333);
    EXPECT_DOUBLE_EQ(venda.preco.descontoReaisTotal(), 10.00);
    // The reais follow the base: one more item, a larger discount.
    item(venda, "p4", 30);
    EXPECT_DOUBLE_EQ(venda.preco.descontoReaisTotal(), 20.00);

    // Nothing to take a percent of: the discount is 0, not a division by zero.
    VendaStore vazia(false, 1);
    vazia.preco.setDescontoReaisTotal(5);
    EXPECT_DOUBLE_EQ(vazia.descontoPercentual(), 0);
}

TEST_F(VendaPrecoTest, DiscountCeilingIsTakenBeforeTheItemsOwnDiscounts)
{
    auto i = item(venda, "p1", 100);
    i->setComplementoItens({complemento("Borda", 10)});
    // The item's discount is set as a percentage too, so 20 reais is expressed as a share of the
    // base of 110, price plus add-on.
    i->descontoPercentual.setValue(100.0 * 20 / 110);
    EXPECT_DOUBLE_EQ(venda.valorTotalDescontoReaisItens(), 20);
    // The ceiling is 5% of the full 110, while the discount actually given below is 5% of the 90
    // left after the item's own discount, 4.50.
    EXPECT_DOUBLE_EQ(venda.preco.valorMaximoDescontoReais(5), 5.50);
    venda.descontoPercentual.setValue(5);
    EXPECT_DOUBLE_EQ(venda.preco.descontoReaisTotal(), 4.50);
}

// One sale and the shares expected from it. The vectors run in parallel, one entry per item in the
// order added, cancelled items included.
struct CasoRateio {
    const char* nome;
    std::vector<double> precos;
    std::vector<bool> cancelados;
    double descontoReais;
    double taxaEntrega;
    std::vector<double> descontos;       // descontoReaisOperacao of each record
    std::vector<double> taxas;           // taxaEntregaReaisOperacao of each record
    // Worked from the share before the leftover cent is placed: three items of 10 with 10 off give
    // 6.67 each, although the first one's discount is 3.34.
    std::vector<double> valoresOperacao;  // valorTotalOperacao of each record
};

// Each item's share is rounded by itself, so the shares may miss the whole by a cent or more, and
// the difference goes to one live item. For 10 off three items of 10, 3 x 3.33 leaves 0.01 and the
// first takes 3.34. A fee of 5 gives 3 x 1.67 = 5.01, so the first gives back 0.01 and keeps 1.66.
TEST_F(VendaPrecoTest, ItemSharesAndTheirRemainders)
{
    const CasoRateio casos[] = {
        {"discount splits evenly", {30, 10}, {false, false}, 4, 0, {3, 1}, {0, 0}, {27, 9}},
        {"discount remainder to the largest item, first in order", {10, 10, 10}, {false, false, false}, 10, 0,
         {3.34, 3.33, 3.33}, {0, 0, 0}, {6.67, 6.67, 6.67}},
        {"remainder to the largest item", {5, 10, 10}, {false, false, false}, 10, 0, {2, 4, 4}, {0, 0, 0}, {3, 6, 6}},
        {"fee shares above the fee give back on the first", {10, 10, 10}, {false, false, false}, 0, 5,
         {0, 0, 0}, {1.66, 1.67, 1.67}, {11.67, 11.67, 11.67}},
        {"a cancelled item keeps shares but takes no remainder", {100, 10, 10, 10}, {true, false, false, false}, 10, 0,
         {33.33, 3.34, 3.33, 3.33}, {0, 0, 0, 0}, {66.67, 6.67, 6.67, 6.67}},
        {"a remainder of one cent", {0.01, 0.01, 0.01}, {false, false, false}, 0.01, 0, {0.01, 0, 0}, {0, 0, 0},
         {0.01, 0.01, 0.01}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TimersManuais t;
        VendaStore v(false, 1);
        for (size_t k = 0; k < c.precos.size(); ++k) {
            auto i = item(v, "p", c.precos[k]);
            if (c.cancelados[k]) i->cancelado.setValue(true);
        }
        if (c.taxaEntrega > 0) {
            // The fixture's helper writes to the fixture's own sale, so the delivery is built here
            // for v.
            auto d = std::make_shared<VendaDeliveryStore>(EnumDeliveryPedidoStatus::aberto, t.agora);
            d->setTaxaEntrega(VendaDeliveryTaxaEntregaStoreFactory::fromTaxaEntrega(QStringLiteral("Taxa"), c.taxaEntrega));
            v.delivery.setValue(d);
        }
        // Has to follow the items and the fee: the reais become a percentage of the base as it
        // stands at this moment.
        if (c.descontoReais > 0) v.preco.setDescontoReaisTotal(c.descontoReais);
        // Stops here if the amount did not survive the trip through a percentage, since the
        // expected shares would then mean nothing.
        ASSERT_DOUBLE_EQ(v.preco.descontoReaisTotal(), c.descontoReais);
        const VendaDto dto = v.toDto();
        ASSERT_EQ(dto.vendaItens.size(), static_cast<qsizetype>(c.precos.size()));
        double somaDescontos = 0, somaTaxas = 0;
        for (qsizetype k = 0; k < dto.vendaItens.size(); ++k) {
            const auto& i = dto.vendaItens[k];
            EXPECT_NEAR(*i.descontoReaisOperacao, c.descontos[k], 1e-9) << k;
            EXPECT_NEAR(*i.taxaEntregaReaisOperacao, c.taxas[k], 1e-9) << k;
            EXPECT_NEAR(i.valorTotalOperacao, c.valoresOperacao[k], 1e-9) << k;
            // Only live items have to add up to the sale's figures. In the case with a cancelled
            // item, 3.34 + 3.33 + 3.33 makes the 10, and the cancelled item's 33.33 stays outside.
            if (!i.cancelado) {
                somaDescontos += *i.descontoReaisOperacao;
                somaTaxas += *i.taxaEntregaReaisOperacao;
            }
        }
        EXPECT_NEAR(somaDescontos, dto.descontoReais, 1e-9);
        EXPECT_NEAR(somaTaxas, c.taxaEntrega, 1e-9);
    }
}

TEST_F(VendaPrecoTest, ADiscountNoLiveItemCanTakeStopsTheConversion)
{
    auto i = item(venda, "p1", 10);
    // This fee keeps the base at 10 once the only item is cancelled, so a discount of 1.00 remains
    // with no item to carry it. Without the fee the discount would be 0 and there would be nothing
    // to place.
    taxaServico(EnumTipoTaxaServico::valor, 10);
    i->cancelado.setValue(true);
    venda.descontoPercentual.setValue(10);
    ASSERT_DOUBLE_EQ(venda.preco.descontoReaisTotal(), 1.0);
    try {
        venda.toDto();
        FAIL() << "the conversion went through";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível aplicar o desconto da venda nos itens da venda."));
    }

    // A delivery fee with no live item stays in the sale's total and the record is made.
    venda.descontoPercentual.setValue(0);
    taxaEntrega(7);
    const VendaDto dto = venda.toDto();
    // The service fee of 10 plus the delivery fee of 7; the cancelled item adds nothing and its
    // fee share stays 0.
    EXPECT_DOUBLE_EQ(dto.valorTotal, 17);
    EXPECT_DOUBLE_EQ(*dto.vendaItens[0].taxaEntregaReaisOperacao, 0);
}

TEST_F(VendaPrecoTest, ServiceFeeOfAnUnknownKindIsRefused)
{
    item(venda, "p1", 10);
    auto t = taxaServico(EnumTipoTaxaServico::valor, 1);
    // The kind is changed after the fee joined the sale, to a value the calculation has no rule
    // for; it must throw and not count the fee as 0.
    t->tipo = 9;
    try {
        (void)venda.valorTotalTaxasServico();
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tipo de cálculo de taxa não implementado"));
    }
}

TEST_F(VendaPrecoTest, CashOverpaymentStaysWithTheSale)
{
    item(venda, "p1", 80);
    auto dinheiro = pagamento(EnumFormaPagamento::dinheiro, 100);
    pagar({dinheiro});
    venda.calcularValorFormasPagamentoOperacao();
    // The payment keeps its full 100 and is not cut down to the 80 owed. The 20 shows up as
    // change, and the amount still due stops at 0 and does not go negative.
    EXPECT_DOUBLE_EQ(dinheiro->valorVenda(), 100);
    EXPECT_DOUBLE_EQ(dinheiro->valorRecebimento(), 0);
    EXPECT_DOUBLE_EQ(venda.valorTroco(), 20);
    EXPECT_TRUE(venda.temTroco());
    EXPECT_DOUBLE_EQ(venda.valorRestante(), 0);
    EXPECT_EQ(venda.pagoDescricaoDisplay(), QStringLiteral("PAGO"));
}

// The total is 50 + 30 + 20 = 100. The card's 40 goes first, covering the settlement due in May
// with 30 and putting 10 on the one due in April. Cash pays the other 10 of that one and leaves 50
// for the sale.
TEST_F(VendaPrecoTest, CardsPayTheLatestSettlementFirstThenCashThenTheSale)
{
    item(venda, "p1", 50);
    auto s1 = recebimento(30, QDate(2026, 5, 10));
    auto s2 = recebimento(20, QDate(2026, 4, 10));
    auto dinheiro = pagamento(EnumFormaPagamento::dinheiro, 60);
    auto cartao = pagamento(EnumFormaPagamento::cartaoCredito, 40);
    pagar({dinheiro, cartao});
    EXPECT_DOUBLE_EQ(venda.valorTotal(), 100);
    venda.calcularValorFormasPagamentoOperacao();
    EXPECT_DOUBLE_EQ(cartao->valorRecebimento(), 40);
    EXPECT_DOUBLE_EQ(cartao->valorVenda(), 0);
    EXPECT_DOUBLE_EQ(dinheiro->valorRecebimento(), 10);
    EXPECT_DOUBLE_EQ(dinheiro->valorVenda(), 50);
    EXPECT_DOUBLE_EQ(s1->valorLiquidado, 30);
    EXPECT_DOUBLE_EQ(s2->valorLiquidado, 20);

    // Run again: the split is reset first, not added to.
    venda.calcularValorFormasPagamentoOperacao();
    EXPECT_DOUBLE_EQ(dinheiro->valorVenda(), 50);
    EXPECT_DOUBLE_EQ(s2->valorLiquidado, 20);
}

// Store credit is used before the card although it is listed after it: 30 goes to the settlement
// and 20 to the sale, so the card's 30 falls wholly to the sale. The settlement counts as paid
// with 0, because store credit only moves the debt.
TEST_F(VendaPrecoTest, StoreCreditComesFirstAndSettlesNothingNow)
{
    item(venda, "p1", 50);
    auto s = recebimento(30, std::nullopt);
    auto crediario = pagamento(EnumFormaPagamento::crediario, 50);
    auto cartao = pagamento(EnumFormaPagamento::cartaoDebito, 30);
    pagar({cartao, crediario});
    venda.calcularValorFormasPagamentoOperacao();
    EXPECT_DOUBLE_EQ(crediario->valorRecebimento(), 30);
    EXPECT_DOUBLE_EQ(crediario->valorVenda(), 20);
    EXPECT_DOUBLE_EQ(cartao->valorVenda(), 30);
    EXPECT_DOUBLE_EQ(s->valorLiquidado, 0);
}

// With no items there is no sale to take the surplus. The first settlement gets 30 and the last
// takes the remaining 40, yet is settled for only the 20 it needs, so the cash shows 70 as
// received for settlements.
TEST_F(VendaPrecoTest, WithoutASaleTheLastSettlementTakesTheRestButSettlesOnlyItsNeed)
{
    auto s1 = recebimento(30, QDate(2026, 5, 1));
    auto s2 = recebimento(20, QDate(2026, 4, 1));
    auto dinheiro = pagamento(EnumFormaPagamento::dinheiro, 70);
    pagar({dinheiro});
    venda.calcularValorFormasPagamentoOperacao();
    EXPECT_DOUBLE_EQ(s1->valorLiquidado, 30);
    EXPECT_DOUBLE_EQ(s2->valorLiquidado, 20);
    EXPECT_DOUBLE_EQ(dinheiro->valorRecebimento(), 70);
    EXPECT_DOUBLE_EQ(dinheiro->valorVenda(), 0);

    // No operation at all: the payments keep nothing.
    VendaStore vazia(false, 1);
    auto p = pagamento(EnumFormaPagamento::pix, 10);
    vazia.setPagamento(std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{p}));
    vazia.calcularValorFormasPagamentoOperacao();
    EXPECT_DOUBLE_EQ(p->valorVenda(), 0);
    EXPECT_DOUBLE_EQ(p->valorRecebimento(), 0);
}

// Two half portions sold as one line: 0.5 x 40 + 0.5 x 50 makes a unit price of 45.
TEST_F(VendaPrecoTest, MultiFlavourCompositionPrices)
{
    auto composicao = std::make_shared<VendaItemComposicaoStore>(VendaItemComposicaoStore::Campos{
        .descricao = QStringLiteral("Pizza 2 sabores"), .idProduto = QStringLiteral("pizza"), .qtd = 1});
    for (auto [id, preco] : {std::pair{"calabresa", 40.0}, std::pair{"frango", 50.0}}) {
        auto i = item(venda, id, preco, 0.5);
        // The link is set both ways: the item names its composition, and the composition lists the
        // item.
        i->composicao = composicao;
        composicao->itens.add(i);
        i->setComplementoItens({complemento("Borda", 8)});
    }
    item(venda, "refri", 7);
    EXPECT_DOUBLE_EQ(composicao->valorUnitario(), 45);
    composicao->setDescontoPercentual(10);
    EXPECT_DOUBLE_EQ(composicao->descontoPercentual(), 10);
    EXPECT_EQ(venda.composicoes().size(), 1u);
    // The pizza counts once here, with the drink as the second; quantidadeItens below counts each
    // flavour and gives 3.
    EXPECT_EQ(venda.qtdItensNaoCancelados(), 2);
    EXPECT_EQ(venda.quantidadeItens(), 3);
    // The first flavour's add-ons stand for the whole line.
    EXPECT_DOUBLE_EQ(composicao->valorComplementosProdutoUnitario(), 8);
    const VendaItemComposicaoDto dto = composicao->toDto(venda);
    // The gross total is the flavours' 45 without the add-on of 8, which the record lists once
    // although both flavours carry it.
    EXPECT_DOUBLE_EQ(dto.valorTotalBruto, 45);
    EXPECT_EQ(dto.itens.size(), 2);
    EXPECT_EQ(dto.complementosItens().size(), 1);
    EXPECT_DOUBLE_EQ(dto.valorTotalLiquido, composicao->valorTotalLiquido());
    // In the sale's record the flavours stay separate items, tied to their line by the
    // composition's id.
    EXPECT_EQ(venda.toDto().vendaItens[0].idVendaItemComposicao, composicao->base.id);
}

}  // namespace
