/*
 * Pins how a new purchase cost becomes a sale price and margin, and how the cost screen groups,
 * filters and saves the resulting rows. Store tests drive one row directly: its price and margin
 * are recomputed from each other over the cost plus other costs, and compared with the product
 * reference it holds. Controller tests load an entry, edit rows through the lists and save them
 * into a recording service. The displayed list shares row objects with the full list, so an edit
 * made while filtered reaches the saved data. Saving is a coroutine, so each test waits for it to
 * finish before reading the outcome.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "component_test.h"
#include "finalizacao_fixture.h"
#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/gerencia_custo/controllers/gerencia_custo_controller.h"
#include "modules/produto/stores/produto_store.h"
#include "utilvano/extensions/double_extension.h"

using namespace finalizacao_teste;

namespace {

// NaN compares false with everything, itself included, so the tests below use it to show which
// side of each comparison a row falls on.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The outros argument is a percentage on top of the cost, and the margin applies to that total: a
// cost of 16 with outros 25 gives 20. The id and name are fixed, and the tests read them back as
// p1 and Leite.
std::shared_ptr<ProdutoStore> produto(double custo, double margem, double venda, double outros = 0)
{
    ProdutoFixo p{QStringLiteral("p1"), QStringLiteral("Leite"), custo, margem, venda, outros};
    return ProdutoStoreFactory::fromDto(produtoDto(p));
}

// The first values of a row from an entry item.
TEST(GerenciaCustoStoreTest, ARowStartsFromTheReferenceMarginOrItsPrice)
{
    // The fields ending in Ref and outros describe the product before the entry, novoCusto is the
    // cost on the entry item, and venda and margem are the values expected on the new row.
    struct Caso {
        const char* nome;
        double custoRef, margemRef, vendaRef, outros, novoCusto;
        double venda, margem;
    };
    // A nonzero reference margin is kept and the price is rebuilt from it: 12 * 1.30 = 15.6, and
    // with -10 it is 20 * 0.90 = 18. A zero margin keeps the old price and derives the margin
    // instead: 16 plus 25% is 20, so a price of 20 yields 0. With a new cost of zero there is
    // nothing to divide by, and the margin is 0.
    const std::vector<Caso> casos = {
        {"margem mantida, preço segue o custo", 10, 30, 13, 0, 12, 15.6, 30},
        {"margem zero: preço mantido sobre o custo total", 10, 0, 20, 25, 16, 20, 0},
        {"margem zero e custo novo zero", 10, 0, 20, 0, 0, 20, 0},
        {"margem zero, outros custos sem custo: teste no custo só", 10, 0, 20, 50, 0, 20, 0},
        {"margem negativa é mantida", 10, -10, 9, 0, 20, 18, -10},
    };
    for (const Caso& c : casos) {
        // Built anew in each pass because the item takes its arguments by move.
        EntradaItemStore::Args a;
        a.produto = produto(c.custoRef, c.margemRef, c.vendaRef, c.outros);
        a.precoCusto = c.novoCusto;
        a.quantidade = 1;
        EntradaItemStore item(std::move(a));
        const auto linha = GerenciaCustoController::montarGerenciaCustos(item);
        EXPECT_NEAR(linha->precoVenda.peek(), c.venda, 1e-9) << c.nome;
        EXPECT_NEAR(linha->margem.peek(), c.margem, 1e-9) << c.nome;
        EXPECT_DOUBLE_EQ(linha->precoCusto.peek(), c.novoCusto) << c.nome;
        // The old cost has to survive on the reference, since it is the baseline for deciding
        // later whether the cost went up or down.
        EXPECT_DOUBLE_EQ(linha->produto.peek()->precoCusto.peek(), c.custoRef) << c.nome << ": the reference keeps the old cost";
        EXPECT_NE(linha->produto.peek(), item.produto.peek()) << "the reference is a copy";
    }
    // A NaN reference margin counts as set: the price follows it and is NaN too.
    EntradaItemStore::Args a;
    a.produto = produto(10, kNaN, 20);
    a.precoCusto = 12;
    EntradaItemStore item(std::move(a));
    EXPECT_TRUE(std::isnan(GerenciaCustoController::montarGerenciaCustos(item)->precoVenda.peek()));
}

TEST(GerenciaCustoStoreTest, PriceAndMarginFollowEachOtherUnrounded)
{
    // The flag definePreco picks the setter: true passes valor to setPrecoVenda and checks the
    // derived margin, false passes it to setMargem and checks the derived price.
    struct Caso {
        const char* nome;
        double custo, outros;
        bool definePreco;
        double valor;
        double venda, margem;
    };
    // From price to margin: cost 10 with outros 20 totals 12, so 24 is a margin of 100, and a
    // price of 0 is -100. From margin to price: cost 10 with outros 10 totals 11, and 11 * 1.4141
    // = 15.5551, kept to all four decimals. Without a cost the margin falls back to 0 when the
    // price is set, while a margin set by hand stays as typed over a price of 0.
    const std::vector<Caso> casos = {
        {"preço zero", 12, 0, true, 0, 0, -100},
        {"preço dobrado", 10, 20, true, 24, 24, 100},
        {"preço sem custo", 0, 0, true, 24, 24, 0},
        {"margem 50", 10, 0, false, 50, 15, 50},
        {"margem sem custo", 0, 0, false, 50, 0, 50},
        {"margem sobre outros custos", 10, 10, false, 41.41, 15.5551, 41.41},
    };
    for (const Caso& c : casos) {
        // The last two arguments are the starting price and margin. Both are 1, a value no case
        // expects, so a setter that updated only one side would be noticed.
        GerenciaCustoStore s(produto(8, 25, 10, c.outros), c.custo, 1, 1);
        if (c.definePreco) s.setPrecoVenda(c.valor);
        else s.setMargem(c.valor);
        EXPECT_NEAR(s.precoVenda.peek(), c.venda, 1e-9) << c.nome;
        EXPECT_NEAR(s.margem.peek(), c.margem, 1e-9) << c.nome;
    }
    GerenciaCustoStore s(produto(8, 25, 10), 10, 1, 1);
    // Over a cost of 10 this price gives a margin of 55.55. The third decimal must reach the DTO,
    // because rounding belongs to the displayed text alone.
    s.setPrecoVenda(15.555);
    const GerenciaCustoDto d = s.toDto();
    EXPECT_DOUBLE_EQ(d.precoVenda, 15.555);
    EXPECT_DOUBLE_EQ(d.margem, 55.55);
    EXPECT_EQ(d.produto.base.id, QStringLiteral("p1"));
    EXPECT_EQ(s.precoVendaController.text, QStringLiteral("1,00")) << "the text states are the table's to write";
    EXPECT_EQ(GerenciaCustoStore(produto(8, 25, 10), 10, 12.5, -3).margemController.text, DoubleExtension::moneyWithoutSymbol(-3));

    // Cloning rebuilds the text from the number held at that moment, 15.555 shown as 15,56. The
    // later change to 30 moves the clone's number and leaves both its text and the source row
    // untouched.
    const auto copia = s.clone();
    copia->setPrecoVenda(30);
    EXPECT_DOUBLE_EQ(s.precoVenda.peek(), 15.555) << "the clone is a working copy";
    EXPECT_NE(copia->produto.peek(), s.produto.peek());
    EXPECT_EQ(copia->precoVendaController.text, QStringLiteral("15,56"));
}

TEST(GerenciaCustoStoreTest, ComparisonsAreStrictAndFalseOnNaN)
{
    struct Caso {
        double novo;
        bool aumentou, diminuiu;
    };
    // The reference cost is 10, so an equal cost is no change and a difference of one cent is
    // enough for one. NaN is neither higher nor lower, hence also not an alteration.
    for (const Caso& c : std::vector<Caso>{{10, false, false}, {10.01, true, false}, {9.99, false, true}, {kNaN, false, false}}) {
        GerenciaCustoStore s(produto(10, 50, 15), c.novo, c.novo, c.novo);
        EXPECT_EQ(s.aumentouPrecoCusto(), c.aumentou) << c.novo;
        EXPECT_EQ(s.diminuiuPrecoCusto(), c.diminuiu) << c.novo;
        EXPECT_EQ(s.temAlteracaoPrecoCusto(), c.aumentou || c.diminuiu) << c.novo;
    }
    // Against the reference price of 15 and margin of 50, this row starts with a higher price and
    // a lower margin. Setting the price back to 15 over a cost of 10 recomputes the margin as 50,
    // which clears both differences at once.
    GerenciaCustoStore s(produto(10, 50, 15), 10, 16, 40);
    EXPECT_TRUE(s.aumentouPrecoVenda());
    EXPECT_TRUE(s.diminuiuMargem());
    EXPECT_TRUE(s.temAlteracaoMargem());
    s.setPrecoVenda(15);
    EXPECT_FALSE(s.temAlteracaoPrecoVenda()) << "computed values follow the edits";
    EXPECT_FALSE(s.temAlteracaoMargem());
    EXPECT_TRUE(s.toString().startsWith(QStringLiteral("produto: Leite\nprecoCusto: 10\n")));
}

// Records what the page sends to the finalisation.
class FinalizacaoGravada : public IEstoqueFinalizacaoEntradaService {
public:
    EstoqueFinalizacaoPreparada preparar(const std::vector<GerenciaCustoDto>& g, const EntradaDto& e) override
    {
        recebidas.push_back(g);
        EstoqueFinalizacaoPreparada p;
        p.finalizacao.entrada = e;
        return p;
    }
    void atualizarPrecos(EstoqueFinalizacaoPreparada&, const std::vector<GerenciaCustoDto>& g) override { recebidas.push_back(g); }
    EstoqueFinalizacaoEntradaDto executar(const EstoqueFinalizacaoPreparada& p) override
    {
        // Counted before the possible throw, so a failed attempt is included.
        ++execucoes;
        if (falhar) throw AppException(QStringLiteral("Falhou"));
        return p.finalizacao;
    }
    std::vector<std::vector<GerenciaCustoDto>> recebidas;
    int execucoes = 0;
    bool falhar = false;
};

class GerenciaCustoControllerTest : public ::testing::Test {
protected:
    // Declared before the controller, whose initializer uses it; members are initialized in
    // declaration order.
    std::shared_ptr<FinalizacaoGravada> service = std::make_shared<FinalizacaoGravada>();
    GerenciaCustoController controller{service};

    // The price is 1.5 times the cost to agree with the margin of 50, so a product entering at its
    // old cost gets a row with no alteration at all.
    static ProdutoFixo fixo(const char* id, double custo) { return {QString::fromLatin1(id), QString::fromLatin1(id), custo, 50, custo * 1.5, 0}; }
    void carregar(const std::vector<EntradaItemDto>& itens)
    {
        controller.load(EntradaFactory::fromDto(entradaManual(std::nullopt, itens)));
    }
    std::vector<QString> ids(const std::vector<GerenciaCustoController::Linha>& v) const
    {
        std::vector<QString> r;
        for (const auto& l : v) r.push_back(l->idProduto());
        return r;
    }
    std::vector<double> custos(const std::vector<GerenciaCustoController::Linha>& v) const
    {
        std::vector<double> r;
        for (const auto& l : v) r.push_back(l->precoCusto.peek());
        return r;
    }
};

TEST_F(GerenciaCustoControllerTest, RowsAreGroupedByProductFromTheHighestCost)
{
    const ProdutoFixo a = fixo("A", 10), b = fixo("B", 5), c = fixo("C", 7);
    // Product A comes in at 10, 12, 12 and 9: the row takes 12, while 10 and 9 become info rows
    // and the second 12 adds nothing. Both C items cost 7, so C has a row and no info rows. The
    // main rows are not sorted by cost, as 12, 5, 7 shows.
    carregar({item(a, 1, 10), item(b, 1, 5), item(a, 1, 12), item(c, 1, 7), item(a, 1, 12), item(c, 2, 7), item(a, 1, 9)});
    EXPECT_EQ(ids(controller.gerenciaCustos()), (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(custos(controller.gerenciaCustos()), (std::vector<double>{12, 5, 7}));
    EXPECT_EQ(ids(controller.gerenciaCustosItensIguais.items()), (std::vector<QString>{"A", "A"}));
    EXPECT_EQ(custos(controller.gerenciaCustosItensIguais.items()), (std::vector<double>{10, 9})) << "the same cost twice adds no info row";
    EXPECT_EQ(controller.gerenciaCustosDisplay.items(), controller.gerenciaCustos());

    const auto& linhaA = *controller.gerenciaCustos()[0];
    EXPECT_TRUE(controller.temItensIguais(linhaA));
    EXPECT_FALSE(controller.temItensIguais(*controller.gerenciaCustos()[2]));
    const auto dialogo = controller.itensIguais(linhaA);
    EXPECT_EQ(custos(dialogo), (std::vector<double>{10, 9, 12})) << "the info rows, then the row whose cost is used";
    EXPECT_EQ(dialogo.back().get(), &linhaA);
}

TEST_F(GerenciaCustoControllerTest, TheFilterShowsTheSameRowsAndSaveSendsThemAll)
{
    const ProdutoFixo a = fixo("A", 10), b = fixo("B", 5);
    // A moves from 10 to 12 and B stays at 5, so the filter leaves only A on display.
    carregar({item(a, 1, 12), item(b, 1, 5)});
    const auto todas = controller.gerenciaCustos();
    controller.setApenasComPrecoCustoAlterado(true);
    EXPECT_TRUE(controller.apenasComPrecoCustoAlterado());
    ASSERT_EQ(controller.gerenciaCustosDisplay.size(), 1u);
    EXPECT_EQ(controller.gerenciaCustosDisplay.items()[0], todas[0]) << "the same row object";
    controller.gerenciaCustosDisplay.items()[0]->setPrecoVenda(99);
    controller.setApenasComPrecoCustoAlterado(false);
    EXPECT_EQ(controller.gerenciaCustosDisplay.items(), todas);
    EXPECT_DOUBLE_EQ(todas[0]->precoVenda.peek(), 99) << "edits made while filtered stay";

    controller.setApenasComPrecoCustoAlterado(true);
    auto salvo = startTask(controller.save());
    // The event loop has to run until the coroutine ends; only then are the error and the recorded
    // calls meaningful.
    ASSERT_TRUE(waitUntil([&] { return salvo->done; }));
    ASSERT_FALSE(salvo->error);
    ASSERT_EQ(service->recebidas.size(), 1u);
    ASSERT_EQ(service->recebidas[0].size(), 2u) << "hidden rows are finalised too";
    EXPECT_DOUBLE_EQ(service->recebidas[0][0].precoVenda, 99);
    EXPECT_EQ(service->recebidas[0][1].produto.base.id, QStringLiteral("B"));
}

TEST_F(GerenciaCustoControllerTest, ARetryAfterAFailureReusesTheBuiltFinalisation)
{
    carregar({item(fixo("A", 10), 1, 12)});
    service->falhar = true;
    auto primeira = startTask(controller.save());
    ASSERT_TRUE(waitUntil([&] { return primeira->done; }));
    EXPECT_TRUE(primeira->error);
    // Edited between the two attempts, so the second recorded call shows whether the retry carries
    // the current price or the one from the failed save.
    controller.gerenciaCustos()[0]->setPrecoVenda(20);
    service->falhar = false;
    auto segunda = startTask(controller.save());
    ASSERT_TRUE(waitUntil([&] { return segunda->done; }));
    ASSERT_FALSE(segunda->error);
    EXPECT_EQ(service->execucoes, 2);
    ASSERT_EQ(service->recebidas.size(), 2u) << "built once, its prices taken again";
    EXPECT_DOUBLE_EQ(service->recebidas[1][0].precoVenda, 20);
}

TEST_F(GerenciaCustoControllerTest, TheMarginQuestionCountsDisplayedRowsAtOrBelowZero)
{
    const ProdutoFixo a = fixo("A", 10), b = fixo("B", 5), c = fixo("C", 7);
    carregar({item(a, 1, 12), item(b, 1, 5), item(c, 1, 7)});
    EXPECT_EQ(controller.quantidadeMargemNaoPositiva(), 0);
    // Zero is already counted, B at -5 brings the count to 2, and NaN fails the comparison.
    // Filtering then hides B and C, whose costs did not change, leaving A alone.
    controller.gerenciaCustos()[0]->setMargem(0);
    EXPECT_EQ(controller.quantidadeMargemNaoPositiva(), 1);
    controller.gerenciaCustos()[1]->setMargem(-5);
    controller.gerenciaCustos()[2]->setMargem(kNaN);
    EXPECT_EQ(controller.quantidadeMargemNaoPositiva(), 2) << "NaN does not count";
    controller.setApenasComPrecoCustoAlterado(true);
    EXPECT_EQ(controller.quantidadeMargemNaoPositiva(), 1) << "a hidden row does not count";
    // The wording depends on the number: singular for one product, plural for two.
    EXPECT_EQ(GerenciaCustoController::perguntaMargem(1),
              QStringLiteral("Existe produto com margem menor ou igual a zero. Deseja continuar mesmo assim?"));
    EXPECT_EQ(GerenciaCustoController::perguntaMargem(2),
              QStringLiteral("Existem produtos com margem menor ou igual a zero. Deseja continuar mesmo assim?"));
}

}  // namespace
