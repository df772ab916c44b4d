/*
 * Checks the product records and the fixed tax lists as plain values, with no window or database.
 * The cases build records, change fields and compare what comes back: derived decimals, blank
 * defaults, what a clone shares with its source, and prices that fall back when a platform has no
 * row. Lookups by code follow two styles that callers must tell apart: some answer an unknown
 * value with nothing, others throw AppException with a text that is checked word for word.
 */
#include <gtest/gtest.h>

#include "modules/produto/dtos/produto_dto.h"

namespace {

// One row of the table: the stock quantity, the decimals set on the unit (empty when none are set)
// and the decimals expected for the stock.
struct CasasCase {
    double qtd;
    std::optional<int> casasUnidade;
    int esperado;
};

TEST(ProdutoDto, StockDecimalsAreTheLargerOfQuantityAndUnitAtMostFour)
{
    // The larger count wins: 1.25 has two decimals and beats a unit with 1, while the whole number
    // 2 takes the unit's 4. The six decimals of 0.123456 are cut to 4, and 100.0 without a unit
    // setting gives 0.
    const CasasCase cases[] = {
        {2.5, 0, 1}, {3, 3, 3}, {0.123456, std::nullopt, 4}, {1.25, 1, 2}, {100.0, std::nullopt, 0}, {2, 4, 4},
    };
    for (const auto& c : cases) {
        ProdutoDto p = ProdutoDto::novo();
        p.prodUnidade->numeroCasasDecimais = c.casasUnidade;
        p.qtdEstoque = c.qtd;
        EXPECT_EQ(p.calcularNumeroCasasDecimaisEstoque(c.qtd), c.esperado) << c.qtd;
        EXPECT_EQ(p.clone().numeroCasasDecimaisEstoque, c.esperado) << "clone computes it again";
    }
    // The stored figure is not refreshed by assigning qtdEstoque, so 2.5 still reads 0 here. After
    // changing the quantity, call the calculating method or take a clone.
    ProdutoDto p = ProdutoDto::novo();
    p.qtdEstoque = 2.5;
    EXPECT_EQ(p.numeroCasasDecimaisEstoque, 0) << "set when the record is built, not after";
}

TEST(ProdutoDto, NovoIsBlankAndNew)
{
    const ProdutoDto p = ProdutoDto::novo();
    EXPECT_EQ(p.descricao, QString());
    EXPECT_TRUE(p.base.isNew());
    EXPECT_FALSE(p.base.id);
    // Unit and group are dereferenced without a check, so novo() has to supply both objects, empty
    // but not null.
    EXPECT_FALSE(p.prodUnidade->descricao);
    EXPECT_TRUE(p.prodGrupo->prodSubgrupos.isEmpty());
    EXPECT_TRUE(p.codigosBarras.isEmpty());
    EXPECT_TRUE(p.precosPlataforma.isEmpty());
    EXPECT_EQ(p.tipoProdutoComposicao, EnumTipoProdutoComposicao::normal);
    EXPECT_FALSE(p.origemMercadoria);
    EXPECT_FALSE(p.codigoProduto);
    EXPECT_FALSE(p.vendidoNoIFood || p.vendidoNoCatalogo || p.exibidoNoMenuDigital || p.producaoPropria);
}

TEST(ProdutoDto, CloneSharesNestedRecordsAndListsButNotTheCommonFields)
{
    ProdutoDto p = ProdutoDto::novo();
    p.base.id = QStringLiteral("a");
    p.base.dataHoraCriado = QDateTime::currentDateTime();
    p.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("789")});

    ProdutoDto c = p.clone();
    // Lists and nested records are handles to the same data: an append or a rename through the
    // clone shows in the source, which then holds two barcodes.
    c.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("790")});
    c.prodUnidade->descricao = QStringLiteral("KG");
    c.precosPlataforma.append({});
    EXPECT_EQ(p.codigosBarras.size(), 2);
    EXPECT_EQ(p.prodUnidade->descricao, QStringLiteral("KG"));
    EXPECT_EQ(p.precosPlataforma.size(), 1);
    EXPECT_TRUE(c.prodGrupo.sameObject(p.prodGrupo));

    // The common fields are copied by value, so they start equal and a new id on the clone leaves
    // the source at "a".
    EXPECT_EQ(c.base, p.base);
    c.base.id = QStringLiteral("b");
    EXPECT_EQ(p.base.id, QStringLiteral("a"));
}

TEST(ProdutoDto, PlatformPricesTakeTheRowOfThePlatformElseTheBasePrice)
{
    ProdutoDto p = ProdutoDto::novo();
    p.precoVenda = 10;
    EXPECT_DOUBLE_EQ(p.precoIFood(), 10);
    EXPECT_DOUBLE_EQ(p.precoCatalogoOnline(), 10);
    // This row has both a price of 0 and a deletion time. Treating 0 as unset, or skipping deleted
    // rows, would return the base price 10 instead.
    ProdPrecoPlataformaDto ifood;
    ifood.plataformaVenda = EnumPlataformaVenda::iFood;
    ifood.precoVenda = 0;
    ifood.base.dataHoraDeletado = QDateTime::currentDateTime();
    p.precosPlataforma.append(ifood);
    ProdPrecoPlataformaDto menu;
    menu.plataformaVenda = EnumPlataformaVenda::menuDigital;
    menu.precoVenda = 12.5;
    p.precosPlataforma.append(menu);
    EXPECT_DOUBLE_EQ(p.precoIFood(), 0) << "a price of 0 is a price, whatever its deletion time";
    EXPECT_DOUBLE_EQ(p.precoMenuDigital(), 12.5);
    EXPECT_DOUBLE_EQ(p.precoCatalogoOnline(), 10);
}

TEST(OrigemMercadoriaDto, FixedListLookupAndTexts)
{
    EXPECT_EQ(OrigemMercadoriaDto::lista().size(), 9u);
    // No code gives a null pointer, a known code gives an entry, and an unknown code such as 9
    // throws.
    EXPECT_EQ(OrigemMercadoriaDto::getByCodigo(std::nullopt), nullptr);
    const OrigemMercadoriaDto* zero = OrigemMercadoriaDto::getByCodigo(0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero, OrigemMercadoriaDto::getByCodigo(0)) << "the list's own entry";
    EXPECT_EQ(zero->display(), QStringLiteral("0 - Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8"));
    EXPECT_EQ(OrigemMercadoriaDto::getByCodigo(8)->descricao,
              QStringLiteral("Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%"));
    QList<int> nacionais;
    for (const auto& o : OrigemMercadoriaDto::lista())
        if (o.isNacional()) nacionais << o.codigo;
    EXPECT_EQ(nacionais, (QList<int>{0, 3, 4, 5, 8}));
    try {
        OrigemMercadoriaDto::getByCodigo(9);
        // Reached only if the lookup did not throw; without it a silent return would pass the
        // test.
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhuma origem da mercadoria encontrada com o código 9."));
    }
}

TEST(SituacaoTributaria, FixedListsAndTheirMessages)
{
    EXPECT_EQ(SituacaoTributariaIcmsDto::lista().size(), 6u);
    EXPECT_EQ(SituacaoTributariaPisCofinsDto::lista().size(), 10u);
    EXPECT_TRUE(SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500")).substituicao);
    // Lookup returns a reference into the list, so addresses can be compared; a copy would break
    // this.
    EXPECT_EQ(&SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102")), &SituacaoTributariaIcmsDto::lista()[0]);
    EXPECT_EQ(SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102")).display(),
              QStringLiteral("102 - Tributada pelo Simples Nacional sem permissão de crédito"));
    EXPECT_EQ(SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("99")).descricao, QStringLiteral("Outras Operações"));
    try {
        SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("101"));
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Situação tributária de ICMS não encontrada"));
    }
    try {
        // Codes are matched as whole texts: "1" is unknown although "01" is a listed code.
        SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("1"));
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Situação tributária não encontrada"));
    }
}

TEST(ProdutoSatelites, EnumerationsEqualityAndTexts)
{
    // Values just outside the range give an empty result instead of an exception.
    EXPECT_FALSE(tipoProdutoComposicaoByValue(0));
    EXPECT_FALSE(tipoProdutoComposicaoByValue(3));
    EXPECT_EQ(tipoProdutoComposicaoByValue(2), EnumTipoProdutoComposicao::multissabor);
    for (const auto v : {std::optional<qint64>(3), std::optional<qint64>(-1), std::optional<qint64>()})
        EXPECT_FALSE(plataformaVendaByValue(v));
    EXPECT_EQ(plataformaVendaByValue(2), EnumPlataformaVenda::iFood);
    EXPECT_EQ(descricaoPlataformaVenda(EnumPlataformaVenda::catalogoOnline), QStringLiteral("Catálogo Online"));
    EXPECT_EQ(formaCalculoMultissaborByValue(2), EnumFormaCalculoMultissabor::maiorPreco);
    EXPECT_FALSE(formaCalculoMultissaborByValue(0));
    EXPECT_EQ(tipoComplementoByValue(3), EnumTipoComplemento::borda);
    EXPECT_FALSE(tipoComplementoByValue(4));
    EXPECT_EQ(CSOSNInvalidoException().message(), QStringLiteral("CSOSN inválido para produtos de produção própria."));

    const std::pair<int, const char*> casas[] = {{0, "Nenhuma casa decimal"}, {1, "Uma casa decimal"},
                                                 {2, "2 casas decimais"}, {3, "3 casas decimais"}, {4, "4 casas decimais"}};
    for (const auto& [n, texto] : casas) {
        ProdUnidadeDto u;
        u.numeroCasasDecimais = n;
        EXPECT_EQ(u.numeroCasasDecimaisDisplay(), QString::fromUtf8(texto));
    }

    ProdSubgrupoDto a;
    a.base.id = QStringLiteral("1");
    a.idProdGrupo = QStringLiteral("g");
    a.descricao = QStringLiteral("Pizzas");
    // Starts as a copy, so only the fields changed below can make the two differ.
    ProdSubgrupoDto b = a;
    b.base.id = QStringLiteral("2");
    EXPECT_EQ(a, b) << "same group and name, other ids";
    b.idProdGrupo = QStringLiteral("h");
    EXPECT_NE(a, b);

    ProdGrupoDto g;
    EXPECT_EQ(g.prodSubgruposDisplay(), QString());
    g.prodSubgrupos.append(a);
    EXPECT_EQ(g.prodSubgruposDisplay(), QStringLiteral("Pizzas"));
    ProdSubgrupoDto d = a;
    d.descricao = QStringLiteral("Bebidas");
    // A deleted subgroup still appears in the joined text, in list order.
    d.base.dataHoraDeletado = QDateTime::currentDateTime();
    g.prodSubgrupos.append(d);
    EXPECT_EQ(g.prodSubgruposDisplay(), QStringLiteral("Pizzas, Bebidas"));

    ProdCodBarrasDto outroId{QStringLiteral("1")};
    outroId.base.id = QStringLiteral("x");
    EXPECT_EQ(ProdCodBarrasDto{QStringLiteral("1")}, outroId) << "told apart by the code alone";
}

}  // namespace
