/*
 * Drives the two invoice-entry controllers against repositories on a SQL database, without
 * widgets. An invoice made of line items becomes an entry store; the panel controller binds one
 * item at a time to link, unlink or register its product, while the page controller loads a stored
 * invoice, carries a change to items of the same GTIN and exports the XML. Order matters
 * throughout: products and invoices are stored before they are looked up, an item is set on the
 * panel before it is acted on, and a change made in the panel is passed to the page with
 * updateEntradaItens.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "component_test.h"
#include "entrada_nota_fixture.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produto_nota_fiscal_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produtos_nota_fiscal_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/services/entrada_nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_service.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/repositories/prod_unidade_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/utils/temp_directory.h"

using namespace entrada_nota_teste;
using estoque_teste::falha;

namespace {

// The product code and description are derived from the line number, so line "1" becomes C1 and
// "Item 1", texts the assertions rely on. No unit for qCom is passed in; the display test expects
// CX for it, whatever uTrib is.
Det linhaNota(const QString& n, const QString& ean, const QString& qCom, const QString& uTrib, const QString& qTrib, const QString& vProd)
{
    Det d;
    d.nItem = n;
    d.cProd = QStringLiteral("C") + n;
    d.cEANTrib = ean;
    d.qCom = qCom;
    d.uTrib = uTrib;
    d.qTrib = qTrib;
    d.vProd = vProd;
    d.xProd = QStringLiteral("Item ") + n;
    return d;
}

// Runs a task to its end and drops its result, because ASSERT_TRUE needs a function returning
// void. A timeout therefore leaves only this helper: the test records the failure and goes on with
// its next statement.
template <typename T>
void esperar(QCoro::Task<T> task)
{
    auto o = startTask(std::move(task));
    ASSERT_TRUE(waitUntil([&] { return o->done; }, 5000));
    // Rethrowing brings a failure inside the task back to the caller as an ordinary exception,
    // which is what lets falha compare its message.
    if (o->error) std::rethrow_exception(o->error);
}

// Repositories are shared between the services, so what one writes the others work with. Members
// are initialised in declaration order: entradas, produtos and links must stay above service, and
// notas above notaService, or the services would receive empty pointers.
class NotaControllersTest : public DbTest {
protected:
    std::shared_ptr<EntradaRepositoryLocal> entradas = std::make_shared<EntradaRepositoryLocal>();
    std::shared_ptr<ProdutoRepositoryLocal> produtos = std::make_shared<ProdutoRepositoryLocal>();
    std::shared_ptr<ProdutoFornecedorRepositoryLocal> links = std::make_shared<ProdutoFornecedorRepositoryLocal>();
    std::shared_ptr<EntradaNotaFiscalCompraService> service =
        std::make_shared<EntradaNotaFiscalCompraService>(entradas, produtos, links, std::make_shared<ProdutoFornecedorSincService>());
    std::shared_ptr<NotaFiscalCompraRepositoryLocal> notas = std::make_shared<NotaFiscalCompraRepositoryLocal>();
    std::shared_ptr<NotaFiscalCompraService> notaService = std::make_shared<NotaFiscalCompraService>(
        notas, std::make_shared<NotaFiscalCompraSincService>(), entradas, std::make_shared<ProdAjusteEstoqueRepositoryLocal>());
    // Each navigation the panel asks for, in call order, with its arguments; this is how a test
    // sees the route without a real screen.
    std::vector<std::pair<QString, QVariantMap>> rotas;
    // The answer of the faked navigation. It has to be set before the panel navigates, because the
    // callback copies it at that moment.
    QVariant escolha;
    std::shared_ptr<ProdutoNotaFiscalController> painel;

    void SetUp() override
    {
        DbTest::SetUp();
        db();
        painel = std::make_shared<ProdutoNotaFiscalController>(
            service, std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>(), nullptr),
            std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>(), nullptr),
            std::make_shared<ProdutoFornecedorService>(links), [this](const QString& rota, const QVariantMap& args) -> QCoro::Task<QVariant> {
                // There is no co_await in this coroutine, so it finishes within the call and the
                // reference parameters are still valid when they are copied into rotas.
                rotas.emplace_back(rota, args);
                QVariant v = escolha;
                co_return v;
            });
    }
    // Builds the entry straight from an invoice in memory, which the tests of the panel alone can
    // use without saving one. A product meant to match by barcode is inserted before this call.
    std::shared_ptr<EntradaStore> entrada(const std::vector<Det>& dets)
    {
        return EntradaFactory::fromDto(service->montarEntrada(std::nullopt, nota(dets)));
    }
    // The default condition 1 holds for every row, so a call with just the table name counts the
    // whole table.
    qint64 contar(const QString& tabela, const QString& where = QStringLiteral("1"))
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabela, where)).toLongLong();
    }
};

TEST_F(NotaControllersTest, BindingAnItemGivesTheProductFromTheInvoiceAndTheDisplays)
{
    // Carries the barcode of the third line and a KG unit, so that line is the one expected to
    // match a stored product.
    inserirProduto(db(), QStringLiteral("queijo"), {QStringLiteral("7891000000055")}, QStringLiteral("Queijo"), QStringLiteral("KG"));
    auto e = entrada({linhaNota("1", "7891000000048", "12", "UN", "12", "24"), linhaNota("2", "SEM GTIN", "1.25", "UN", "1.25", "5"),
                      linhaNota("3", "7891000000055", "1234.5", "KG", "24", "48"), linhaNota("4", "SEM GTIN", "2", "UN", "2.5", "5")});
    // One expected panel state: the item's index, whether the product is missing, its number of
    // barcodes, the invoice quantity as text, the decimals and the received quantity as text.
    struct Caso {
        size_t item;
        bool naoEncontrado;
        int barras;
        QString nf;
        int casas;
        QString recebida;
    };
    // Unmatched lines take their decimals from the taxable quantity: 12 gives 0, 1.25 gives 2 and
    // 2.5 gives 1, although the last line's qCom is a plain 2. The matched KG product fixes three,
    // hence 24,000. A GTIN yields one barcode, SEM GTIN none, and 1234.5 is shown as 1.234,5.
    for (const Caso& c : {Caso{0, true, 1, "12", 0, "12"}, Caso{1, true, 0, "1,25", 2, "1,25"},
                          Caso{2, false, 1, "1.234,5", 3, "24,000"}, Caso{3, true, 0, "2", 1, "2,5"}}) {
        SCOPED_TRACE(c.item);
        auto item = e->itens.items()[c.item];
        painel->setEntradaItemStore(item);
        EXPECT_EQ(painel->produtoNaoEncontradoVisible.peek(), c.naoEncontrado);
        EXPECT_EQ(painel->produto.peek()->codigosBarras->items().size(), static_cast<size_t>(c.barras));
        // The index starts at 0 and the invoice numbering at 1, so item 0 must carry the text
        // "Item 1".
        if (c.naoEncontrado) EXPECT_EQ(painel->produto.peek()->descricao.peek(), QStringLiteral("Item %1").arg(c.item + 1));
        EXPECT_EQ(painel->quantidadeProdutoNotaFiscalDisplay.peek(), c.nf);
        EXPECT_EQ(painel->unidadeProdutoNotaFiscalDisplay.peek(), QStringLiteral("CX"));
        EXPECT_EQ(painel->numeroCasasDecimaisQuantidade.peek(), c.casas);
        EXPECT_EQ(painel->quantidadeProdutoEntradaDisplay.peek(), c.recebida);
    }

    // 2.5 (one decimal), then a stored unit without decimals: 0 starts again at the unit's.
    painel->setEntradaItemStore(e->itens.items()[3]);
    painel->produto.peek()->setProdUnidade(ProdUnidadeStoreFactory::fromDto(*ProdUnidadeService(std::make_shared<ProdUnidadeRepositoryLocal>(), nullptr).getUnidadePadrao()));
    // 5 needs no decimals, yet the one place kept from 2.5 stays; it is the zero below that drops
    // it.
    painel->setQuantidade(5);
    EXPECT_EQ(painel->numeroCasasDecimaisQuantidade.peek(), 1);
    painel->setQuantidade(0);
    EXPECT_EQ(painel->numeroCasasDecimaisQuantidade.peek(), 0);
}

TEST_F(NotaControllersTest, LinkSetsTheManualFlagAndTheFactorQuantity)
{
    inserirProduto(db(), QStringLiteral("leite"), {}, QStringLiteral("Leite"));
    // One supplier unit stands for 12 stock units. The first line's 2 UN must thus become 24, and
    // its cost 48.00 / 24 = 2.00.
    const ProdutoFornecedorDto link = salvarLink(QStringLiteral("leite"), QStringLiteral("UN"), 12);
    auto e = entrada({linhaNota("1", "7891000000024", "2", "UN", "2", "48.00"), linhaNota("2", "SEM GTIN", "3", "UN", "3", "10.00")});
    auto item = e->itens.items()[0];
    painel->setEntradaItemStore(item);
    escolha = QVariant::fromValue(*produtos->getById(QStringLiteral("leite")));
    std::optional<ProdutoDto> p;
    {
        // Started by hand rather than through esperar, since the chosen product is needed and
        // esperar drops results.
        auto o = startTask(painel->selecionarProduto());
        ASSERT_TRUE(waitUntil([&] { return o->done; }));
        // Folds a task without a value and a selection without a product into the same empty
        // optional, which the assertion below rejects.
        p = o->value.value_or(std::nullopt);
    }
    ASSERT_TRUE(p);
    ASSERT_EQ(rotas.size(), 1u);
    EXPECT_EQ(rotas[0].first, QStringLiteral("/produto/buscar"));
    EXPECT_EQ(rotas[0].second.value(QStringLiteral("visibilityFloatActionButton")), QVariant(false));
    EXPECT_EQ(rotas[0].second.value(QStringLiteral("info")).toMap().value(QStringLiteral("title")), QStringLiteral("Item da nota fiscal:"));
    EXPECT_EQ(rotas[0].second.value(QStringLiteral("info")).toMap().value(QStringLiteral("text")), QStringLiteral("Item 1"));

    // The link is looked up by supplier, product and the invoice line's unit, then handed to
    // vincularProduto, which takes its factor from it.
    const auto achado = painel->getProdutoFornecedor(kFornecedor, QStringLiteral("leite"), QStringLiteral("UN"));
    ASSERT_TRUE(achado);
    esperar(painel->vincularProduto(*p, achado));
    EXPECT_DOUBLE_EQ(item->quantidade.peek(), 24);
    EXPECT_DOUBLE_EQ(item->precoCusto.peek(), 2.00);
    EXPECT_TRUE(item->analytics().vinculadoManualmente);
    EXPECT_FALSE(item->analytics().vinculadoAutomaticamente);
    EXPECT_EQ(item->produto.peek()->base.id, QStringLiteral("leite"));
    EXPECT_FALSE(painel->produtoNaoEncontradoVisible.peek());
    EXPECT_EQ(item->produtoFornecedor->base.id, link.base.id);

    // Without a link the quantity the panel holds is kept, and the factor comes from it.
    auto segundo = e->itens.items()[1];
    painel->setEntradaItemStore(segundo);
    painel->setQuantidade(30);
    esperar(painel->vincularProduto(*p, std::nullopt));
    EXPECT_DOUBLE_EQ(segundo->quantidade.peek(), 30);
    // The factor is derived backwards: 30 received over 3 on the invoice is 10. The cost follows
    // the quantity received, 10.00 / 30, expected as 0.33.
    EXPECT_DOUBLE_EQ(segundo->produtoFornecedor->quantidadeProduto, 10);
    EXPECT_DOUBLE_EQ(segundo->precoCusto.peek(), 0.33);

    // Unlinking clears both flags and goes back to the taxable quantity.
    esperar(painel->desvincularProduto());
    EXPECT_FALSE(segundo->produto.peek());
    EXPECT_FALSE(segundo->produtoFornecedor);
    EXPECT_DOUBLE_EQ(segundo->quantidade.peek(), 3);
    EXPECT_FALSE(segundo->analytics().vinculado());
    EXPECT_TRUE(painel->produtoNaoEncontradoVisible.peek());
}

TEST_F(NotaControllersTest, RegisterWithTheDefaultsAndUnlinkWithoutStoredProduct)
{
    // The unit is lower case with a trailing blank on purpose, so that the KG expected further
    // down proves the text was normalised.
    auto e = entrada({linhaNota("1", "7891000000062", "2", "kg ", "2", "30.00")});
    auto item = e->itens.items()[0];
    painel->setEntradaItemStore(item);
    // Counting before and after makes the check independent of products already in the table.
    const qint64 produtosAntes = contar(QStringLiteral("produto"));
    // Never stored: no service, the quantity back to the taxable one.
    painel->setQuantidade(7);
    esperar(painel->desvincularProduto());
    EXPECT_DOUBLE_EQ(item->quantidade.peek(), 2);

    // The draft comes first and the defaults second, because configPadrao fills in group, subgroup
    // and unit on the product the panel holds at that time.
    painel->setProduto(painel->criarProdutoDaNota());
    painel->configPadrao();
    const auto& p = painel->produto.peek();
    EXPECT_EQ(p->prodGrupo.peek()->descricao.peek(), QStringLiteral("Geral"));
    ASSERT_TRUE(p->prodSubgrupo.peek());
    EXPECT_EQ(p->prodSubgrupo.peek()->descricao.peek(), QStringLiteral("Geral"));
    EXPECT_EQ(p->prodUnidade.peek()->descricao.peek(), QStringLiteral("KG")) << "the taxable unit, trimmed and upper-cased";
    EXPECT_EQ(p->numeroCasasDecimaisEstoque.peek(), 3);
    painel->setQuantidade(1.5);
    esperar(painel->cadastrarProduto());
    EXPECT_EQ(contar(QStringLiteral("produto")), produtosAntes + 1);
    // Registering a new product gives the item a product but counts as neither a manual nor an
    // automatic link.
    EXPECT_FALSE(item->analytics().vinculado());
    EXPECT_DOUBLE_EQ(item->quantidade.peek(), 1.5);
    // The line total of 30.00 is spread over the 1.5 received, which gives 20; the factor below is
    // 1.5 received over 2 on the invoice, 0.75.
    EXPECT_DOUBLE_EQ(item->precoCusto.peek(), 20);
    EXPECT_DOUBLE_EQ(item->produtoFornecedor->quantidadeProduto, 0.75);
    EXPECT_FALSE(painel->produtoNaoEncontradoVisible.peek());

    // A second group hides the default.
    db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES ('g2', '2026-01-01T10:00:00.000', 'Bebidas')"));
    painel->setProduto(painel->criarProdutoDaNota());
    painel->configPadrao();
    // With two groups stored there is no single one to assume, so the group's description stays
    // empty and the user has to choose.
    EXPECT_FALSE(painel->produto.peek()->prodGrupo.peek()->descricao.peek());
}

// Adds the page controller on top of the same services. The base class is constructed first, so
// service and notaService are already filled when pagina copies them.
class ProdutosNotaTest : public NotaControllersTest {
protected:
    ProdutosNotaFiscalController pagina{service, notaService};
};

TEST_F(ProdutosNotaTest, LoadAndTheSiblingsOfOneGtin)
{
    EXPECT_EQ(falha([&] { esperar(pagina.load(QStringLiteral("nenhuma"))); }), QStringLiteral("Nota fiscal não encontrada."));
    // The flag must also fall when loading fails, or the page would stay in its loading state.
    EXPECT_FALSE(pagina.loading.peek());

    inserirProduto(db(), QStringLiteral("leite"), {}, QStringLiteral("Leite"));
    NotaFiscalCompraDto n = nota({linhaNota("1", "7891000000024", "2", "UN", "2", "48.00"), linhaNota("2", "7891000000024", "3", "UN", "3", "10.00"),
                                  linhaNota("3", "SEM GTIN", "1", "UN", "1", "5.00"), linhaNota("4", "SEM GTIN", "1", "UN", "1", "5.00")});
    notas->save(n);
    esperar(pagina.load(QStringLiteral("nf-1")));
    auto e = pagina.entrada.peek();
    ASSERT_EQ(e->itens.size(), 4u);
    EXPECT_EQ(pagina.motivoBloqueioGerenciaCusto(), QStringLiteral("Cadastre ou vincule todos os produtos para continuar."));

    const auto itens = e->itens.items();
    painel->setEntradaItemStore(itens[0]);
    const ProdutoFornecedorDto link = salvarLink(QStringLiteral("leite"), QStringLiteral("UN"), 12);
    esperar(painel->vincularProduto(*produtos->getById(QStringLiteral("leite")), link));
    // The panel was built without a reference to the page controller, so the change has to be
    // announced here before the sibling is checked.
    pagina.updateEntradaItens(*itens[0]);
    EXPECT_EQ(itens[1]->produto.peek(), itens[0]->produto.peek());
    EXPECT_DOUBLE_EQ(itens[1]->quantidade.peek(), 36) << "its own qCom times the factor";
    // The sibling has 3 x 12 = 36 units and 10.00 / 36 is 0.2777..., so 0.27 is the value cut to
    // two decimals; rounding would give 0.28.
    EXPECT_DOUBLE_EQ(itens[1]->precoCusto.peek(), 0.27) << "its own line over its own new quantity";
    EXPECT_FALSE(itens[2]->produto.peek());

    // An item without GTIN changes nobody, not even another one without GTIN.
    painel->setEntradaItemStore(itens[2]);
    esperar(painel->vincularProduto(*produtos->getById(QStringLiteral("leite")), std::nullopt));
    pagina.updateEntradaItens(*itens[2]);
    EXPECT_FALSE(itens[3]->produto.peek());

    painel->setEntradaItemStore(itens[3]);
    painel->setQuantidade(0);
    esperar(painel->vincularProduto(*produtos->getById(QStringLiteral("leite")), std::nullopt));
    // Now that each item has a product, the check moves on to quantities and names the one product
    // left at zero.
    EXPECT_EQ(pagina.motivoBloqueioGerenciaCusto(),
              QStringLiteral("Os seguintes produtos estão com quantidade zerada, corrija para continuar:\n\n• Leite"));

    // Unlinking one of the pair takes the other back to its own taxable quantity.
    painel->setEntradaItemStore(itens[0]);
    esperar(painel->desvincularProduto());
    pagina.updateEntradaItens(*itens[0]);
    EXPECT_FALSE(itens[1]->produto.peek());
    EXPECT_FALSE(itens[1]->produtoFornecedor);
    EXPECT_DOUBLE_EQ(itens[1]->quantidade.peek(), 3);
    // Back at its own 3 units, the line costs 10.00 / 3, cut to 3.33.
    EXPECT_DOUBLE_EQ(itens[1]->precoCusto.peek(), 3.33);
}

TEST_F(ProdutosNotaTest, SharingWritesTheStoredXmlAsItIs)
{
    NotaFiscalCompraDto n = nota({linhaNota("1", "SEM GTIN", "1", "UN", "1", "5.00")});
    notas->save(n);
    esperar(pagina.load(QStringLiteral("nf-1")));
    const auto x = pagina.compartilharXML();
    EXPECT_EQ(x.texto, QStringLiteral("XML da nota fiscal ") + n.chaveAcesso);
    EXPECT_EQ(QFileInfo(x.arquivo).fileName(), n.chaveAcesso + QStringLiteral(".xml"));
    EXPECT_EQ(QFileInfo(x.arquivo).absolutePath(), QDir(getCustomTemporaryDirectory()).absolutePath());
    QFile f(x.arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte with the unpacked XML of the saved invoice, so any reformatting on
    // the way to the file would fail here.
    EXPECT_EQ(f.readAll(), *n.descompactarZipXml());

    // Without the invoice there is nothing to share.
    pagina.entrada.peek()->notaFiscalCompra = nullptr;
    // Comes last because the loaded entry has just lost its invoice and can no longer be exported.
    EXPECT_EQ(falha([&] { pagina.compartilharXML(); }), QStringLiteral("XML não encontrado."));
}

}  // namespace
