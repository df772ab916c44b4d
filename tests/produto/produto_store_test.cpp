/*
 * Checks how the product store keeps related fields in step while it is edited, and how it turns
 * into a record or a copy. The tests build a store with its factory, blank or from a record,
 * change it through setters and read it back with peek() or toDto(). Some setters also change
 * other fields, but prices and margins go through calcularPrecoVenda, which is told which value
 * was edited and works out the other one. The last test covers the unit store, whose weighing
 * switch follows the number of decimals.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "modules/produto/stores/produto_store.h"

namespace {

std::shared_ptr<ProdUnidadeStore> unidadeCom(int casas)
{
    auto u = ProdUnidadeStoreFactory::novo();
    // Writes the field directly instead of calling setNumeroCasasDecimais, which would also move
    // the weighing switch.
    u->numeroCasasDecimais = casas;
    return u;
}

const SituacaoTributariaIcmsDto* icms(const QString& codigo) { return &SituacaoTributariaIcmsDto::getByCodigo(codigo); }

}  // namespace

TEST(ProdutoStoreTest, NovoEhUmProdutoEmBrancoComIdentidadeNova)
{
    auto s = ProdutoStoreFactory::novo();
    EXPECT_TRUE(s->base.id.has_value());
    EXPECT_FALSE(s->base.dataHoraCriado.has_value());
    EXPECT_EQ(s->descricao.peek(), QString());
    EXPECT_EQ(s->tipoProdutoComposicao.peek(), EnumTipoProdutoComposicao::normal);
    EXPECT_FALSE(s->multissaborHabilitado.peek());
    EXPECT_EQ(s->indexFotoSelecionada.peek(), -1);
    EXPECT_EQ(s->precoVenda.peek(), 0);
    const ProdutoDto d = s->toDto();
    EXPECT_EQ(d.base.id, s->base.id);
    EXPECT_TRUE(d.codigosBarras.empty());
    EXPECT_TRUE(d.base.isNew());
}

TEST(ProdutoStoreTest, AjusteDeEstoqueArredondadoNasCasasDoEstoque)
{
    struct Caso {
        double inicial, digitado;
        int casas;
        double ajuste;
    };
    // 2.5 with no decimals rounds half away from zero to 3.
    for (const Caso& c : {Caso{5, 7.5, 1, 2.5}, Caso{2, 2.5, 0, 1}, Caso{10, 12, 0, 2}, Caso{3, 3, 2, 0}, Caso{1.255, 1, 2, -0.26}}) {
        ProdutoDto d = ProdutoDto::novo();
        d.qtdEstoque = c.inicial;
        auto s = ProdutoStoreFactory::fromDto(d);
        s->numeroCasasDecimaisEstoque = c.casas;
        s->setQtdEstoque(c.digitado);
        // The last case goes down: from 1.255 to 1 is -0.255, expected as -0.26 at two decimals.
        // The tolerance covers the binary error of the subtraction.
        EXPECT_NEAR(s->valorAjusteEstoque(), c.ajuste, 1e-12) << c.inicial << " -> " << c.digitado;
        EXPECT_EQ(s->qtdEstoqueInicial.peek(), c.inicial);
        // The decimals limit the adjustment, not the quantity: 2.5 typed with no decimals adjusts
        // by 1, yet the record receives 2.5.
        EXPECT_EQ(s->toDto().qtdEstoque, c.digitado);
    }
}

TEST(ProdutoStoreTest, CamposQueAcompanhamOutros)
{
    auto s = ProdutoStoreFactory::novo();
    // The effective ICMS rates stay only with "500".
    s->setSitTribIcms(icms(QStringLiteral("500")));
    s->setPRedBcEfetIcms(20);
    s->setPAliqEfetIcms(12);
    // Choosing "500" again must not count as leaving it, so 20 and 12 survive here and fall to 0
    // with "102".
    s->setSitTribIcms(icms(QStringLiteral("500")));
    EXPECT_EQ(s->pRedBcEfetIcms.peek(), 20);
    EXPECT_EQ(s->pAliqEfetIcms.peek(), 12);
    s->setSitTribIcms(icms(QStringLiteral("102")));
    EXPECT_EQ(s->pRedBcEfetIcms.peek(), 0);
    EXPECT_EQ(s->pAliqEfetIcms.peek(), 0);

    // The unit's decimals against those of the stock as typed, without a cap.
    s->setQtdEstoque(1.25);
    // The larger count wins. 1.25 needs two decimals, so a unit with three gives 3 and a unit with
    // none still gives 2, which keeps the typed digits.
    s->setProdUnidade(unidadeCom(3));
    EXPECT_EQ(s->numeroCasasDecimaisEstoque.peek(), 3);
    s->setProdUnidade(unidadeCom(0));
    EXPECT_EQ(s->numeroCasasDecimaisEstoque.peek(), 2);

    // The multi-flavour switch starts stock and prices again, both ways.
    s->setPrecoCusto(10);
    s->setMargem(50);
    s->setPrecoVenda(15);
    s->setMultissaborHabilitado(true);
    EXPECT_EQ(s->tipoProdutoComposicao.peek(), EnumTipoProdutoComposicao::multissabor);
    ASSERT_TRUE(s->multissabor.peek());
    EXPECT_EQ(s->multissabor.peek()->idProduto, s->base.id);
    // A price is set again so that switching off also has something to clear.
    s->setPrecoVenda(15);
    s->setMultissaborHabilitado(false);
    EXPECT_EQ(s->tipoProdutoComposicao.peek(), EnumTipoProdutoComposicao::normal);
    EXPECT_FALSE(s->multissabor.peek());
    EXPECT_EQ(s->precoVenda.peek() + s->precoCusto.peek() + s->margem.peek() + s->qtdEstoque.peek(), 0);

    // Clearing the group clears the subgroup; choosing one leaves it.
    auto sub = ProdSubgrupoStoreFactory::novo();
    // The subgroup goes in before the group, so that a group setter which dropped it would be
    // noticed.
    s->setProdSubgrupo(sub);
    s->setProdGrupo(ProdGrupoStoreFactory::novo());
    EXPECT_EQ(s->prodSubgrupo.peek(), sub);
    s->clearProdGrupo();
    EXPECT_NE(s->prodSubgrupo.peek(), sub);
}

TEST(ProdutoStoreTest, CalculoDePrecoSemArredondar)
{
    auto s = ProdutoStoreFactory::novo();
    s->setPrecoCusto(8);
    s->setOutrosCustos(25);
    // 8 plus 25 % is 10, of which 2 are the other costs. A margin of 30 % then gives 13, and a
    // price of 15 gives back a margin of 50 %.
    EXPECT_EQ(s->custoTotal(), 10);
    EXPECT_EQ(s->outrosCustosReais(), 2);
    s->setMargem(30);
    s->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::Margem);
    EXPECT_EQ(s->precoVenda.peek(), 13);
    s->setPrecoVenda(15);
    s->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::PrecoVenda);
    EXPECT_EQ(s->margem.peek(), 50);
    s->setOutrosCustos(50);
    // With other costs or the cost as origin the price stays and the margin gives way: the cost is
    // now 12, and 15 over 12 is 25 %.
    s->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::OutrosCustos);
    EXPECT_EQ(s->precoVenda.peek(), 15);
    EXPECT_EQ(s->margem.peek(), 25);
    // A price below the cost gives a negative margin, and a negative margin is used as it is.
    s->setOutrosCustos(0);
    s->setPrecoCusto(10);
    s->setPrecoVenda(8);
    s->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::PrecoVenda);
    EXPECT_EQ(s->margem.peek(), -20);
    s->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::Margem);
    EXPECT_EQ(s->precoVenda.peek(), 8);
    // Without a cost there is no margin.
    s->setPrecoCusto(0);
    s->setPrecoVenda(9);
    s->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::PrecoCusto);
    // The margin is a share of the cost, so a zero cost would mean dividing by zero; it becomes 0
    // and the typed price of 9 is left alone.
    EXPECT_EQ(s->margem.peek(), 0);
    EXPECT_EQ(s->precoVenda.peek(), 9);
    // Nothing is rounded: 7 with 10 % is one unit in the last place above 7.7.
    s->setPrecoCusto(7);
    s->setOutrosCustos(10);
    // Exact comparison on purpose: rounding to cents anywhere in the calculation would give plain
    // 7.7 and 10.01 and fail here.
    EXPECT_EQ(s->custoTotal(), std::nextafter(7.7, 8.0));
    s->setMargem(30);
    s->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::Margem);
    EXPECT_EQ(s->precoVenda.peek(), std::nextafter(10.01, 11.0));
}

TEST(ProdutoStoreTest, CopiaPartilhaListasMasNaoOsNumeros)
{
    auto s = ProdutoStoreFactory::novo();
    s->setPrecoVenda(10);
    auto ifood = [](double preco, bool deletado) {
        auto l = std::make_shared<ProdPrecoPlataformaStore>();
        l->plataformaVenda = EnumPlataformaVenda::iFood;
        l->precoVenda = preco;
        if (deletado) l->setDataHoraDeletado(QDateTime::currentDateTime());
        return l;
    };
    // The deleted entry of 12 comes first, so a lookup that ignored deletion would return 12
    // instead of 11. With no live entry for a platform the product's own price of 10 applies.
    s->precosPlataformas.add(ifood(12, true));
    s->precosPlataformas.add(ifood(11, false));
    EXPECT_EQ(s->precoVendaIFood(), 11);
    EXPECT_EQ(s->precoVendaCatalogoOnline(), 10);
    s->precosPlataformas.items()[1]->setDataHoraDeletado(QDateTime::currentDateTime());
    EXPECT_EQ(s->precoVendaIFood(), 10);

    auto foto = std::make_shared<ProdFotoStore>(std::nullopt, QByteArray("png"), *s->base.id, true);
    s->fotos.add(foto);
    auto apagada = std::make_shared<ProdFotoStore>(std::nullopt, QByteArray("x"), *s->base.id, false);
    apagada->deletar();
    s->fotos.add(apagada);
    s->setIndexFotoSelecionada(0);
    EXPECT_EQ(s->fotosVisiveis().size(), 1u);

    auto c = s->clone();
    EXPECT_TRUE(s->compare(*c));
    // Numbers belong to each copy, while the barcode list is one object held by both: the code
    // added through the copy shows up in the original.
    c->setPrecoCusto(9);
    EXPECT_EQ(s->precoCusto.peek(), 0);
    c->codigosBarras->add(std::make_shared<ProdCodBarrasStore>());
    EXPECT_EQ(s->codigosBarras->size(), 1u);
    EXPECT_EQ(c->fotosVisiveis().size(), 1u);
    EXPECT_EQ(c->indexFotoSelecionada.peek(), 0);
    c->setPrecoVenda(99);
    // The two now differ in cost (0 and 9) and price (10 and 99) and still compare equal; the NCM
    // does count.
    EXPECT_TRUE(s->compare(*c));
    c->setNcm(QStringLiteral("22021000"));
    EXPECT_FALSE(s->compare(*c));

    // A deleted barcode travels to the record with its deletion time.
    auto cod = std::make_shared<ProdCodBarrasStore>();
    cod->codigoBarra = QStringLiteral("789");
    cod->base.dataHoraDeletado = QDateTime::currentDateTime();
    s->codigosBarras->add(cod);
    EXPECT_TRUE(s->toDto().codigosBarras.back().base.dataHoraDeletado.has_value());
}

TEST(ProdUnidadeStoreTest, PesarNoCaixaSegueAsCasasAteOUsuarioEscolher)
{
    auto u = ProdUnidadeStoreFactory::novo();
    EXPECT_FALSE(u->habilitarPesadaNoCaixa());
    u->setNumeroCasasDecimais(3);
    EXPECT_TRUE(u->pesadaNoCaixa.peek());
    u->setNumeroCasasDecimais(0);
    EXPECT_FALSE(u->pesadaNoCaixa.peek());

    ProdUnidadeDto kg;
    kg.descricao = QStringLiteral("KG");
    kg.numeroCasasDecimais = 3;
    kg.pesadaNoCaixa = true;
    auto k = ProdUnidadeStoreFactory::fromDto(kg);
    k->setNumeroCasasDecimais(2);
    // Going from three decimals to two keeps the switch on, since two is still above zero.
    EXPECT_TRUE(k->pesadaNoCaixa.peek());
    k->setPesadaNoCaixa(false);
    k->setPesadaNoCaixaAlteradoPeloUsuario(true);
    // Once the user flag is set, decimals above zero no longer turn the switch on. Zero decimals
    // still turn it off, even after the user turned it on.
    k->setNumeroCasasDecimais(3);
    EXPECT_FALSE(k->pesadaNoCaixa.peek());
    k->setPesadaNoCaixa(true);
    k->setNumeroCasasDecimais(0);
    EXPECT_FALSE(k->pesadaNoCaixa.peek());

    // A stored unit opens with its own switch.
    ProdUnidadeDto dois;
    dois.numeroCasasDecimais = 2;
    dois.pesadaNoCaixa = false;
    // Loading does not go through the setter's rule, which would have turned the switch on for two
    // decimals.
    EXPECT_FALSE(ProdUnidadeStoreFactory::fromDto(dois)->pesadaNoCaixa.peek());
}
