/*
 * Checks how a sale line made of several flavours is priced, split into fractions, validated and
 * given its add-on groups. The pricing tests build items of quantity 1 in memory, pick a pricing
 * mode and hand both to the composition service, which rewrites quantities, prices and list order
 * in place; the forecast total has to be taken before that call. Expected totals are sums of
 * already rounded items, so a cent gained or lost by rounding must be put back into some price.
 * The add-on group test instead saves products, links and groups first and reads them through
 * local repositories.
 */
#include <gtest/gtest.h>

#include "catalogo_fixture.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_composicao_service.h"
#include "modules/produto/stores/prod_multissabor_store.h"
#include "utilvano/extensions/double_extension.h"

using namespace catalogo_teste;

namespace {

// One candidate flavour as the picker makes it: quantity 1, its own copies of the add-on entries.
std::shared_ptr<VendaItemStore> sabor(double preco, std::vector<double> complementos = {}, const QString& idProduto = {},
                                      double desconto = 0)
{
    std::vector<ComplementoItemPtr> entradas;
    for (double p : complementos)
        entradas.push_back(std::make_shared<VendaItemComplementoItemStore>(VendaItemComplementoItemStore::Campos{
            .descricao = QStringLiteral("Catupiry"), .limiteMinimo = 1, .preco = p, .selecionado = true}));
    // With no id given, the price makes one: sabor(37.5) is product p-37.5, and flavours of equal
    // price share an id. Tests that look a product up must pass its stored id.
    return std::make_shared<VendaItemStore>(VendaItemStore::Campos{
        .base = BaseStoreFields(),
        .complementoItens = std::move(entradas),
        .descontoPercentual = desconto,
        .descricao = QStringLiteral("Sabor %1").arg(preco),
        .descricaoUnidade = QStringLiteral("UN"),
        .idProduto = idProduto.isEmpty() ? QStringLiteral("p-%1").arg(preco) : idProduto,
        .qtd = 1,
        .valorUnitario = preco,
    });
}

ProdMultissaborDto modo(EnumFormaCalculoMultissabor forma, std::optional<int> limite = std::nullopt)
{
    ProdMultissaborDto m;
    m.formaCalculoMultissabor = forma;
    m.limiteSabores = limite;
    return m;
}

// Adds the items as rounded amounts; the last rounding only drops binary noise from the sum.
// Shares of 15.606, 15.147 and 15.147 give 15.61 + 15.15 + 15.15 = 45.91 here, although their
// exact sum is 45.90.
double linha(const ProdComposicaoService::Itens& itens)
{
    double t = 0;
    for (const auto& i : itens) t += DoubleExtension::toRound(i->valorTotalLiquido(), 2);
    return DoubleExtension::toRound(t, 2);
}

constexpr auto proporcional = EnumFormaCalculoMultissabor::proporcional;
constexpr auto maiorPreco = EnumFormaCalculoMultissabor::maiorPreco;

TEST(ProdComposicaoServiceTest, TheWorkedExamplesGiveTheirPricesQuantitiesAndTotals)
{
    struct Caso {
        const char* nome;
        EnumFormaCalculoMultissabor forma;
        std::vector<double> precos;
        std::optional<double> complemento;
        std::vector<double> unitarios;  // in the order the line keeps
        std::vector<double> qtds;
        double total;
        // Price left on the last item's last add-on entry; a case that omits it skips that check.
        std::optional<double> ultimoComplemento = std::nullopt;
    };
    // Three flavours take 0.34, 0.33 and 0.33. At 45.90 each the shares round to 45.91, so the
    // first price drops to 45.89. For 42, 45.9 and 39.9 the mean is 42.6 and 42 goes first; the
    // exact 42.594 asks for 42.59 but the shares give 42.60. 41.99 times 0.34 still rounds to
    // 14.28, so the next price drops as well, to 39.89. With the 7.99 add-on the shares are 19.72,
    // 19.14 and 19.14, one cent over 57.99, and the last add-on entry gives it up.
    const std::vector<Caso> casos{
        {"um sabor", proporcional, {37.5}, {}, {37.5}, {1.0}, 37.5},
        {"maior preço, dois", maiorPreco, {40, 50}, {}, {50, 50}, {0.5, 0.5}, 50},
        {"proporcional, dois", proporcional, {40, 50}, {}, {40, 50}, {0.5, 0.5}, 45},
        {"maior preço, três: um centavo a menos no primeiro", maiorPreco, {42, 45.9, 39.9}, {}, {45.89, 45.9, 45.9},
         {0.34, 0.33, 0.33}, 45.90},
        {"proporcional, três: o mais próximo da média primeiro", proporcional, {42, 45.9, 39.9}, {}, {41.99, 39.89, 45.9},
         {0.34, 0.33, 0.33}, 42.59},
        {"três iguais", proporcional, {30, 30, 30}, {}, {30, 30, 30}, {0.34, 0.33, 0.33}, 30},
        {"maior preço com complemento", maiorPreco, {40, 50, 45}, 7.99, {50, 50, 50}, {0.34, 0.33, 0.33}, 57.99, 7.96},
        // The other sign: rounded nets below the exact total raise the first flavour's price.
        {"centavo a mais", proporcional, {10.01, 10.01, 10.01}, {}, {10.02, 10.01, 10.01}, {0.34, 0.33, 0.33}, 10.01},
    };
    ProdComposicaoService service(nullptr);
    for (const Caso& c : casos) {
        ProdComposicaoService::Itens itens;
        for (double p : c.precos) itens.push_back(c.complemento ? sabor(p, {*c.complemento}) : sabor(p));
        // Copies the pointers, not the items, so it can only prove that the order is kept;
        // quantity and price need their own checks.
        const ProdComposicaoService::Itens dados = itens;
        const double previsto = service.calcularValorTotalMultissabor(modo(c.forma), itens);
        for (size_t k = 0; k < itens.size(); ++k) {
            EXPECT_EQ(itens[k], dados[k]) << c.nome;  // the total changes nothing
            EXPECT_EQ(itens[k]->qtd(), 1) << c.nome;
            EXPECT_EQ(itens[k]->valorUnitario(), c.precos[k]) << c.nome;
        }
        service.calcularValorQtdItensMultissabor(modo(c.forma), itens);
        std::vector<double> unitarios, qtds;
        for (const auto& i : itens) {
            unitarios.push_back(i->valorUnitario());
            qtds.push_back(i->qtd());
            EXPECT_EQ(i->casasDecimaisUnidade(), 2) << c.nome;
        }
        EXPECT_EQ(unitarios, c.unitarios) << c.nome;
        EXPECT_EQ(qtds, c.qtds) << c.nome;
        EXPECT_DOUBLE_EQ(linha(itens), c.total) << c.nome;
        // The add-on case expects 50 of flavours plus 7.99, so the forecast is compared only where
        // there is no add-on.
        if (!c.complemento) {
            EXPECT_DOUBLE_EQ(previsto, c.total) << c.nome;
        }
        if (c.ultimoComplemento) {
            EXPECT_EQ(itens.back()->complementoItens().back()->preco(), *c.ultimoComplemento) << c.nome;
        }
    }
}

TEST(ProdComposicaoServiceTest, TheFractionsAddUpToOneWholeLine)
{
    // The first number is the first flavour's share, the second that of each other flavour, for
    // one to eight flavours. The first one takes the remainder: six give 0.20 + 5 times 0.16 =
    // 1.00, and seven give 0.16 + 6 times 0.14 = 1.00.
    const std::vector<std::pair<double, double>> fracoes{{1.00, 1.00}, {0.50, 0.50}, {0.34, 0.33}, {0.25, 0.25},
                                                         {0.20, 0.20}, {0.20, 0.16}, {0.16, 0.14}, {0.16, 0.12}};
    ProdComposicaoService service(nullptr);
    for (size_t n = 1; n <= fracoes.size(); ++n) {
        ProdComposicaoService::Itens itens;
        for (size_t k = 0; k < n; ++k) itens.push_back(sabor(10));
        service.calcularValorQtdItensMultissabor(modo(proporcional), itens);
        EXPECT_EQ(itens.front()->qtd(), fracoes[n - 1].first) << n;
        for (size_t k = 1; k < n; ++k) EXPECT_EQ(itens[k]->qtd(), fracoes[n - 1].second) << n;
        EXPECT_DOUBLE_EQ(linha(itens), 10) << n;
    }
    EXPECT_EQ(service.calcularValorTotalMultissabor(modo(proporcional), {}), 0);
}

TEST(ProdComposicaoServiceTest, ProportionalLinesGiveEachFlavourItsOwnAddOnEntries)
{
    ProdComposicaoService service(nullptr);
    auto a = sabor(40, {5});
    auto b = sabor(50, {5});
    // Holding the old entry keeps it alive, so a new entry cannot reuse its address and fool the
    // pointer comparison. Its price of 5 then shows that the split did not write through to it.
    const ComplementoItemPtr entradaA = a->complementoItensAll.items().front();
    ProdComposicaoService::Itens itens{a, b};
    service.calcularValorQtdItensMultissabor(modo(proporcional), itens);
    EXPECT_NE(a->complementoItensAll.items().front(), entradaA);
    EXPECT_EQ(entradaA->preco(), 5);
    EXPECT_DOUBLE_EQ(linha(itens), 50);  // 45 of flavours and 5 of the add-on
}

TEST(ProdComposicaoServiceTest, ThePickerRefusesWithItsMessages)
{
    struct Caso {
        ProdMultissaborDto multissabor;
        ProdComposicaoService::Itens itens;
        QString mensagem;
    };
    // An empty message means the list is accepted. The limit is inclusive: three flavours pass a
    // limit of 3 and fail a limit of 2, while 0 counts as no limit, like an absent one. One
    // flavour priced at zero is enough to refuse the whole list.
    const std::vector<Caso> casos{
        {modo(proporcional), {}, QStringLiteral("Nenhum sabor informado.")},
        {modo(proporcional), {sabor(30), sabor(0)}, QStringLiteral("Os sabores devem ter o preço maior que zero.")},
        {modo(proporcional, 2), {sabor(30), sabor(31), sabor(32)}, QStringLiteral("A quantidade de sabores excedeu o limite do multissabor.")},
        {modo(proporcional, 0), {sabor(30), sabor(31), sabor(32)}, QString()},
        {modo(maiorPreco), {sabor(30), sabor(31), sabor(32)}, QString()},
        {modo(maiorPreco, 3), {sabor(30), sabor(31), sabor(32)}, QString()},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(falha([&] { ProdComposicaoService::validarSabores(c.multissabor, c.itens); }), c.mensagem) << c.mensagem.toStdString();
}

TEST(ProdComposicaoServiceTest, TheMultiFlavourStoreKeepsItsLimitSwitchAndSharesItsLinks)
{
    ProdMultissaborStore semLimite(QStringLiteral("p"), {});
    EXPECT_FALSE(semLimite.limitarSabores());
    EXPECT_EQ(semLimite.formaCalculoMultissabor(), proporcional);
    EXPECT_EQ(semLimite.tipoProdutoComposicao(), EnumTipoProdutoComposicao::multissabor);

    auto dto = std::make_shared<ProdMultissaborDto>(modo(maiorPreco, 4));
    dto->idProduto = QStringLiteral("p");
    auto store = ProdMultissaborStoreFactory::fromDto(dto);
    EXPECT_TRUE(store->limitarSabores());
    EXPECT_EQ(store->limiteSabores(), 4);
    // Switching the limit off also drops the 4. The record must then hold an empty optional; a 0
    // in it would fail the check on volta, since an optional holding 0 still tests as true.
    store->setLimitarSabores(false);
    EXPECT_FALSE(store->limiteSabores());
    const auto volta = store->toDto();
    EXPECT_EQ(volta->formaCalculoMultissabor, maiorPreco);
    EXPECT_FALSE(volta->limiteSabores);
    EXPECT_TRUE(volta->produtosComposicao.sameObject(dto->produtosComposicao));
    EXPECT_FALSE(ProdMultissaborStoreFactory::fromDto(nullptr));
}

class MontarComplementosTest : public CatalogoFixture {};

TEST_F(MontarComplementosTest, GroupsOfOneNameFromTwoSubgroupsCarryTheirSubgroup)
{
    auto complementos = std::make_shared<ProdComplementoService>(std::make_shared<ProdComplementoRepositoryLocal>());
    ProdComposicaoItemService links(std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos));
    const QString tradicionais = novoSubgrupo(QStringLiteral("Tradicionais"));
    const QString especiais = novoSubgrupo(QStringLiteral("Especiais"));
    // Bordas exists in both subgroups, Molhos in one, and Molhos is saved between the two. The
    // order expected below therefore differs from the order of saving.
    for (ProdComplementoDto c : {complemento(QStringLiteral("Bordas"), tradicionais, {item("Catupiry", 8)}),
                                 complemento(QStringLiteral("Molhos"), tradicionais, {item("Alho", 2)}),
                                 complemento(QStringLiteral("Bordas"), especiais, {item("Cheddar", 9)})})
        complementos->saveOrUpdate(c);

    const ProdutoDto pizza = produto(QStringLiteral("Pizza"), 0, {}, EnumTipoProdutoComposicao::multissabor);
    const ProdutoDto calabresa = produto(QStringLiteral("Calabresa"), 40, tradicionais);
    const ProdutoDto camarao = produto(QStringLiteral("Camarão"), 60, especiais);
    const ProdutoDto mussarela = produto(QStringLiteral("Mussarela"), 38, tradicionais);
    for (const ProdutoDto* p : {&calabresa, &camarao, &mussarela}) {
        ProdComposicaoItemDto l;
        l.idProdutoComposto = pizza.base.id;
        l.produtoItem = std::make_shared<ProdutoDto>(*p);
        links.saveOrUpdate(l);
    }
    ProdMultissaborDto multissabor = modo(proporcional);
    // Each flavour passed to the service must match one of these links by product id, or the call
    // fails as the last check shows.
    multissabor.produtosComposicao = SharedList<ProdComposicaoItemDto>(links.getSaboresParaVenda(*pizza.base.id));

    ProdComposicaoService service(complementos);
    // Two of the three flavours share a subgroup, yet its groups come back once. A name gets the
    // subgroup suffix only when the chosen flavours bring it in from two subgroups; with the one
    // flavour from Especiais, Bordas stays plain.
    const auto grupos = service.montarComplementosMultissabor(
        multissabor, {sabor(40, {}, *calabresa.base.id), sabor(60, {}, *camarao.base.id), sabor(38, {}, *mussarela.base.id)});
    QStringList nomes;
    for (const auto& g : grupos) nomes << *g.nome + ":" + *g.itens[0].descricao;
    EXPECT_EQ(nomes, (QStringList{"Bordas - Tradicionais:Catupiry", "Bordas - Especiais:Cheddar", "Molhos:Alho"}));

    const auto soEspeciais = service.montarComplementosMultissabor(multissabor, {sabor(60, {}, *camarao.base.id)});
    ASSERT_EQ(soEspeciais.size(), 1u);
    EXPECT_EQ(soEspeciais[0].nome, QStringLiteral("Bordas"));

    EXPECT_EQ(falha([&] { service.montarComplementosMultissabor(multissabor, {sabor(10, {}, QStringLiteral("outro"))}); }),
              QStringLiteral("Produto não encontrado."));
}

}  // namespace
