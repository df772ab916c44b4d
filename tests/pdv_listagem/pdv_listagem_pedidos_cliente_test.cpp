/*
 * Checks how a customer's past order is loaded, compared with the current catalogue and copied
 * into a new order. The controller gets its data through lambdas that read the fixture's fields,
 * so a test sets orders and products, loads, and then asks aviso for one item's warning or runs
 * prepararCopia and concluirCopia. The first of these two works out whether to ask the user and
 * with what message; its result is moved into the second, which returns the new order. The tests
 * reload after each catalogue change, while the stock setting takes effect without a reload.
 */
#include <gtest/gtest.h>

#include "component_test.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_pedidos_cliente/pdv_listagem_pedidos_cliente_controller.h"

namespace {

// Builds a catalogue product whose cost is half its price, so a price of 10 gives a cost of 5. The
// description falls back to the id and is put in upper case, so x-burguer comes out as X-BURGUER.
ProdutoDto produto(const char* id, double preco, double estoque = 10, const char* descricao = nullptr)
{
    ProdutoDto p;
    p.base.id = QString::fromLatin1(id);
    p.descricao = QString::fromLatin1(descricao ? descricao : id).toUpper();
    p.precoVenda = preco;
    p.precoCusto = preco / 2;
    p.outrosCustos = 5;
    p.margem = 40;
    p.qtdEstoque = estoque;
    ProdUnidadeDto u;
    u.descricao = QStringLiteral("UN");
    u.numeroCasasDecimais = 0;
    p.prodUnidade = u;
    return p;
}

// The old description and the discount of 10 are there to be replaced: a copy that kept them would
// show it. Passing composicao ties the item to a multi-flavour composition; without it the item is
// a plain one.
VendaItemDto item(const char* id, const char* idProduto, double preco, std::optional<QString> composicao = std::nullopt)
{
    VendaItemDto i;
    i.base.id = QString::fromLatin1(id);
    i.idProduto = QString::fromLatin1(idProduto);
    i.descricao = QStringLiteral("antigo");
    i.unidade = QStringLiteral("UN");
    i.valorUnitario = preco;
    i.qtd = 1;
    i.descontoPercentual = 10;
    i.idVendaItemComposicao = composicao;
    return i;
}

// Holds the data and the counters behind the controller's services. The lambdas capture this
// fixture, so they see each field as it stands at the moment of the call.
class PedidosClienteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PdvListagemPedidosClienteController::Servicos s;
        s.vendasPorCliente = [this](const QString& id) {
            pedidosDe << id;
            return vendas;
        };
        s.produtos = [this] { return produtos; };
        s.complementoPorId = [this](const QString& id) -> std::optional<ProdComplementoDto> {
            ++leiturasComplemento;
            if (id != QStringLiteral("g1")) return std::nullopt;
            ProdComplementoDto g;
            g.base.id = id;
            ProdComplementoItemDto bacon;
            bacon.descricao = QStringLiteral("Bacon");
            bacon.preco = 4.5;
            g.itens = {bacon};
            return g;
        };
        s.apenasProdutosComEstoque = [this] { return estoque; };
        s.recalcularItensMultissabor = [this](VendaItemComposicaoStore&) { ++recalculos; };
        s.coletaDados = [this](const VendaDto& v) { eventos << QStringLiteral("Venda copiada ") + v.base.id.value_or(QString()); };
        controller = std::make_unique<PdvListagemPedidosClienteController>(std::move(s));
    }
    // Loads the orders of cli-1 and returns the last one listed, or null when there are none. The
    // task only stores an error, so it is rethrown here to report its text as a test failure.
    VendaStorePtr carregar()
    {
        auto t = startTask(controller->load(QStringLiteral("cli-1")));
        EXPECT_TRUE(waitUntil([&] { return t->done; }));
        if (t->error) {
            try {
                std::rethrow_exception(t->error);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
        return controller->vendas.items().empty() ? nullptr : controller->vendas.items().back();
    }
    VendaDto pedido(std::vector<VendaItemDto> itens, std::vector<VendaItemComposicaoDto> composicoes = {})
    {
        VendaDto v;
        // The number comes from the orders already in vendas, so the first one is venda-1; two
        // orders built before either is stored would get the same id.
        v.base.id = QStringLiteral("venda-%1").arg(vendas.size() + 1);
        v.observacao = QStringLiteral("sem cebola");
        for (auto& i : itens) v.vendaItens.append(i);
        for (auto& c : composicoes) v.composicoes.append(c);
        return v;
    }
    static VendaItemComposicaoDto composicao(const char* id, const char* idProduto)
    {
        VendaItemComposicaoDto c;
        c.base.id = QString::fromLatin1(id);
        c.idProduto = QString::fromLatin1(idProduto);
        c.descricao = QStringLiteral("Pizza meio a meio");
        c.unidade = QStringLiteral("UN");
        return c;
    }
    static QStringList ids(const VendaStore& v)
    {
        QStringList out;
        for (const auto& i : v.listaItens()) out << i->idProduto;
        return out;
    }

    std::vector<VendaDto> vendas;
    std::vector<ProdutoDto> produtos;
    bool estoque = false;
    int leiturasComplemento = 0;
    int recalculos = 0;
    QStringList pedidosDe;
    QStringList eventos;
    // Declared last and so destroyed first, while the fields its lambdas use still exist.
    std::unique_ptr<PdvListagemPedidosClienteController> controller;
};

TEST_F(PedidosClienteTest, UnchangedOrderCopiesAtOnceWithTheCatalogueValues)
{
    VendaItemDto lanche = item("i1", "p1", 10);
    VendaItemComplementoItemDto bacon;
    bacon.idComplemento = QStringLiteral("g1");
    bacon.descricao = QStringLiteral("Bacon");
    bacon.preco = 3;
    // Same group g1 but a description the group does not have, so no current price can be found
    // for it.
    VendaItemComplementoItemDto sumido = bacon;
    sumido.descricao = QStringLiteral("Cheddar");
    lanche.vendaItemComplementoItems = {bacon, sumido};
    VendaItemDto outro = item("i2", "p1", 10);
    outro.vendaItemComplementoItems = {bacon};
    VendaItemDto cancelado = item("i3", "p1", 10);
    // This is the item missing from the copy: three go in and two come out.
    cancelado.cancelado = true;
    vendas = {pedido({lanche, outro, cancelado})};
    produtos = {produto("p1", 10, 5, "x-burguer")};
    const VendaStorePtr passada = carregar();
    ASSERT_TRUE(passada);

    CopiaPedido copia = controller->prepararCopia(*passada);
    EXPECT_FALSE(copia.precisaConfirmar);
    const VendaStorePtr nova = controller->concluirCopia(std::move(copia));
    ASSERT_EQ(nova->listaItens().size(), 2u);
    const VendaItemPtr& i = nova->listaItens()[0];
    EXPECT_EQ(i->descricao.peek(), QStringLiteral("X-BURGUER"));
    EXPECT_EQ(i->descricaoUnidade.peek(), QStringLiteral("UN"));
    EXPECT_DOUBLE_EQ(i->precoCustoUnitario.peek(), 5);
    EXPECT_DOUBLE_EQ(i->outrosCustosUnitario.peek(), 5);
    EXPECT_DOUBLE_EQ(i->margem.peek(), 40);
    EXPECT_DOUBLE_EQ(i->descontoPercentual.peek(), 0);
    EXPECT_EQ(nova->observacao.peek(), QStringLiteral("sem cebola"));
    EXPECT_FALSE(nova->vendaCancelada.peek());
    // The add-on takes its group's price by exact description; one gone from the group keeps its own.
    ASSERT_EQ(i->complementoItens().size(), 2u);
    EXPECT_EQ(i->complementoItens()[0]->preco.peek(), 4.5);
    EXPECT_EQ(i->complementoItens()[1]->preco.peek(), 3.0);
    // The group was read once for both items.
    EXPECT_EQ(leiturasComplemento, 1);
    EXPECT_EQ(eventos, QStringList{QStringLiteral("Venda copiada venda-1")});
    // The past order is left as it was.
    EXPECT_EQ(passada->listaItens()[0]->descricao.peek(), QStringLiteral("antigo"));
    EXPECT_EQ(passada->listaItens()[0]->complementoItens()[0]->preco.peek(), 3.0);
}

TEST_F(PedidosClienteTest, WarningsAndWhatTheCopyLeavesOut)
{
    // One item per case: a product no longer in the catalogue, one dearer by 0.01, and one at the
    // same price with a stock of 0.
    vendas = {pedido({item("i1", "apagado", 10), item("i2", "caro", 10), item("i3", "vazio", 8)})};
    produtos = {produto("caro", 10.01), produto("vazio", 8, 0)};
    const VendaStorePtr v = carregar();
    using T = AvisoItemPedido::Tipo;
    const auto& itens = v->listaItens();
    EXPECT_EQ(controller->aviso(*itens[0]).tipo, T::deletado);
    EXPECT_TRUE(controller->aviso(*itens[0]).riscado);
    const AvisoItemPedido preco = controller->aviso(*itens[1]);
    EXPECT_EQ(preco.tipo, T::precoAlterado);  // any difference for a plain item
    EXPECT_FALSE(preco.riscado);
    EXPECT_DOUBLE_EQ(preco.precoNovo, 10.01);
    EXPECT_EQ(controller->aviso(*itens[2]).tipo, T::nenhum);  // stock matters only with the setting

    CopiaPedido copia = controller->prepararCopia(*v);
    EXPECT_TRUE(copia.precisaConfirmar);
    EXPECT_EQ(copia.itensComValor, 2);
    EXPECT_EQ(copia.mensagem, QStringLiteral("Este pedido possui produtos que foram deletados ou estão com o valor zerado.\n"
                                             "Estes produtos não serão copiados."));
    EXPECT_EQ(ids(*controller->concluirCopia(std::move(copia))), (QStringList{"caro", "vazio"}));

    // The same loaded order now gives another answer, because the setting is asked for again
    // through its lambda.
    estoque = true;
    EXPECT_EQ(controller->aviso(*itens[2]).tipo, T::semEstoque);
    copia = controller->prepararCopia(*v);
    EXPECT_EQ(copia.mensagem, QStringLiteral("Este pedido possui produtos que foram deletados, estão com o valor zerado ou não possui estoque.\n"
                                             "Estes produtos não serão copiados."));
    // caro is copied although its price changed: a new price only warns, while missing stock
    // removes a plain item.
    EXPECT_EQ(ids(*controller->concluirCopia(std::move(copia))), QStringList{"caro"});

    // Nothing usable: only "OK" is offered.
    produtos = {produto("vazio", 0)};
    // Emptied first, so that the order carregar returns surely comes from this load.
    controller->vendas.set({});
    const VendaStorePtr zerado = carregar();
    estoque = false;
    copia = controller->prepararCopia(*zerado);
    EXPECT_EQ(copia.itensComValor, 0);
    EXPECT_EQ(copia.mensagem, QStringLiteral("Neste pedido todos os produtos foram deletados ou estão com o valor zerado.\n"
                                             "O pedido não poderá ser copiado."));
}

TEST_F(PedidosClienteTest, MultiFlavourItemsAreCheckedAsOneComposition)
{
    const QString c1 = QStringLiteral("c1");
    const QString c2 = QStringLiteral("c2");
    // Composition c1 holds items 0 and 1, c2 holds items 2 and 3, and refri at index 4 is a plain
    // item. The loop's catalogues have no sumiu, so c2 is the broken one.
    vendas = {pedido({item("a1", "calabresa", 20, c1), item("a2", "mussarela", 20, c1), item("b1", "calabresa", 20, c2),
                      item("b2", "sumiu", 20, c2), item("x", "refri", 5)},
                     {composicao("c1", "pizza"), composicao("c2", "pizza")})};
    // The past price is 20: a rise of up to 0.02 passes for a composition, 0.03 warns, and a price
    // of 0 gets a warning of its own. A plain item already warns at 0.01.
    const struct {
        double precoMussarela;
        AvisoItemPedido::Tipo aviso;
    } tolerancia[] = {
        {20.01, AvisoItemPedido::Tipo::nenhum},
        {20.02, AvisoItemPedido::Tipo::nenhum},
        {20.03, AvisoItemPedido::Tipo::saboresPrecoAlterado},
        {0, AvisoItemPedido::Tipo::saboresPrecoZerado},
    };
    for (const auto& c : tolerancia) {
        produtos = {produto("pizza", 40), produto("calabresa", 20, 0), produto("mussarela", c.precoMussarela), produto("refri", 5)};
        controller->vendas.set({});
        const VendaStorePtr v = carregar();
        EXPECT_EQ(controller->aviso(*v->listaItens()[0]).tipo, c.aviso) << c.precoMussarela;
        // Item 2 is calabresa, which does exist; it carries the warning because its sibling sumiu
        // does not.
        EXPECT_EQ(controller->aviso(*v->listaItens()[2]).tipo, AvisoItemPedido::Tipo::saboresDeletados);
        EXPECT_FALSE(controller->aviso(*v->listaItens()[0]).riscado);
    }

    // With the stock setting on, a flavour out of stock still goes; the composition missing a
    // flavour goes out whole, the other is recomputed.
    produtos = {produto("pizza", 40), produto("calabresa", 20, 0), produto("mussarela", 20), produto("refri", 5)};
    estoque = true;
    controller->vendas.set({});
    const VendaStorePtr v = carregar();
    CopiaPedido copia = controller->prepararCopia(*v);
    EXPECT_TRUE(copia.precisaConfirmar);
    const VendaStorePtr nova = controller->concluirCopia(std::move(copia));
    EXPECT_EQ(ids(*nova), (QStringList{"calabresa", "mussarela", "refri"}));
    EXPECT_EQ(recalculos, 1);
    ASSERT_EQ(nova->composicoes().size(), 1u);
    EXPECT_EQ(nova->composicoes()[0]->itensVivos().size(), 2u);
    // The past order's items still belong to its own compositions.
    EXPECT_EQ(v->composicoes().size(), 2u);
    // Item 3 is sumiu from c2, the composition the copy dropped: in the past order it still has
    // both its flavours.
    EXPECT_EQ(v->listaItens()[3]->composicao->itensVivos().size(), 2u);

    // The multi-flavour product itself deleted: its composition cannot be recomputed and is left out.
    produtos = {produto("calabresa", 20), produto("mussarela", 20), produto("sumiu", 20), produto("refri", 5)};
    controller->vendas.set({});
    const VendaStorePtr semPizza = carregar();
    copia = controller->prepararCopia(*semPizza);
    EXPECT_TRUE(copia.precisaConfirmar);
    EXPECT_EQ(controller->aviso(*semPizza->listaItens()[0]).tipo, AvisoItemPedido::Tipo::deletado);
    EXPECT_EQ(ids(*controller->concluirCopia(std::move(copia))), QStringList{"refri"});
}

TEST_F(PedidosClienteTest, AnEmptyCustomerIdListsNothing)
{
    vendas = {pedido({item("i1", "p1", 10)})};
    auto t = startTask(controller->load(QString()));
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_TRUE(controller->vendas.items().empty());
    // An order was available, yet the service was not even called: the empty id is caught before
    // any search.
    EXPECT_TRUE(pedidosDe.isEmpty());
    EXPECT_FALSE(controller->loading.peek());
}

}  // namespace
