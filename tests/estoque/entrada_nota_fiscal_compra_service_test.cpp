/*
 * Checks how an entry is built from a purchase invoice and how invoice items get tied to products,
 * against the local database and a scripted HTTP server. Assembly reads the invoice, matches items
 * to products by barcode or supplier code and returns an entry without storing it. The link,
 * unlink, register and factor calls then change the barcode, product and supplier-link rows.
 * Fixtures build on one another: the base one owns the repositories it shares with the service,
 * the next adds item helpers, the last adds the server. In the server tests local rows are built
 * first, the device context is switched on next, and the stored rows must follow the server's
 * answer.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "entrada_nota_fixture.h"
#include "fake_http_server.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/services/entrada_nota_fiscal_compra_service.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/repositories/prod_unidade_repository_local.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "shared/sqflite/db_time.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/utils/instalacao_settings.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"

using namespace entrada_nota_teste;
using estoque_teste::falha;
using Json = nlohmann::ordered_json;

namespace {

class Dispositivo : public IBaseCentralizadaContext {
public:
    explicit Dispositivo(bool ativa) : ativa_(ativa) {}
    bool ativada() const override { return ativa_; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }

private:
    bool ativa_;
};

// Builds one invoice item. Quantities and values stay text, as in the invoice, so a test can pass
// "muitos" or "inf" and see how assembly reacts. Fields not set here, such as orig, keep what Det
// gives them.
Det det(const QString& n, const QString& cProd, const QString& ean, const QString& qCom, const QString& uTrib, const QString& qTrib,
        const QString& vProd)
{
    Det d;
    d.nItem = n;
    d.cProd = cProd;
    d.cEANTrib = ean;
    d.qCom = qCom;
    d.uTrib = uTrib;
    d.qTrib = qTrib;
    d.vProd = vProd;
    d.xProd = QStringLiteral("Item ") + n;
    return d;
}

class EntradaNotaServiceTest : public DbTest {
protected:
    // The service below receives these same repository objects, so a test can write through one
    // and read back what the service did. They must be declared before it, because members are
    // initialised in declaration order.
    std::shared_ptr<EntradaRepositoryLocal> entradas = std::make_shared<EntradaRepositoryLocal>();
    std::shared_ptr<ProdutoRepositoryLocal> produtos = std::make_shared<ProdutoRepositoryLocal>();
    std::shared_ptr<ProdutoFornecedorRepositoryLocal> links = std::make_shared<ProdutoFornecedorRepositoryLocal>();
    EntradaNotaFiscalCompraService service{entradas, produtos, links, std::make_shared<ProdutoFornecedorSincService>()};

    void SetUp() override
    {
        DbTest::SetUp();
        db();
    }
    // Both arguments are pasted into the SQL text, so values need their own quotes. The default
    // condition is true for every row, which means retired rows (those with data_hora_deletado
    // set) are counted too; a result of 0 then proves that no row exists at all.
    qint64 contar(const QString& tabela, const QString& where = QStringLiteral("1"))
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabela, where)).toLongLong();
    }
    // Passing no stored entry asks for a fresh assembly, so matches, quantities and costs are
    // derived from the invoice and the rows saved before this call.
    EntradaDto montar(const std::vector<Det>& dets) { return service.montarEntrada(std::nullopt, nota(dets)); }
};

TEST_F(EntradaNotaServiceTest, FreshAssemblyMatchesByBarcodeThenBySupplierCode)
{
    inserirProduto(db(), QStringLiteral("leite"), {QStringLiteral("7891000000024")});
    inserirProduto(db(), QStringLiteral("queijo"), {QStringLiteral("7891000000031")});
    inserirProduto(db(), QStringLiteral("manteiga"));
    inserirProduto(db(), QStringLiteral("creme"));
    inserirProduto(db(), QStringLiteral("apagado"));
    salvarLink(QStringLiteral("leite"), QStringLiteral("CX"), 12);
    salvarLink(QStringLiteral("manteiga"), QStringLiteral("UN"), 12, QStringLiteral("MT-9"));
    salvarLink(QStringLiteral("creme"), QStringLiteral("UN"), 5, QStringLiteral("CR-1"));
    salvarLink(QStringLiteral("apagado"), QStringLiteral("UN"), 2, QStringLiteral("AP-1"));
    // The same codes from another supplier never count.
    salvarLink(QStringLiteral("queijo"), QStringLiteral("UN"), 99, QStringLiteral("QJ-1"), QStringLiteral("99999999000191"));
    // This has to run before the next update: the trigger fires here, and in the opposite order it
    // would retire the link again, leaving item 5 without the link it is meant to find.
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-02-01T10:00:00.000' WHERE id_produto = 'apagado'"));
    // The product's delete trigger retired its link; the supplier kept one from before.
    db().execute(QStringLiteral("UPDATE produto_fornecedor SET data_hora_deletado = NULL WHERE id_produto = 'apagado'"));

    const EntradaDto e = montar({
        det("1", "LT", "7891000000024", "2", "cx", "24", "48.00"),          // GTIN and a link of unit CX: 2 x 12
        det("2", "QJ-1", "7891000000031", "3", "UN", "3", "10.00"),         // GTIN, no link for its unit
        det("3", "MT-9", "SEM GTIN", "2", "UN", "24", "48.00"),             // supplier code, factor 12
        det("4", "CR-1", "7890000009999", "1", "UN", "1", "9.99"),          // a GTIN nobody has: no second pass
        det("5", "AP-1", "SEM GTIN", "1", "UN", "1", "5.00"),               // link to a deleted product
        det("6", "XX", "SEM GTIN", "1", "UN", "3", "10.00"),                // nothing at all
    });

    // A hard assertion, because the loop below indexes the items and a shorter list would be read
    // out of bounds.
    ASSERT_EQ(e.itens.size(), 6u);
    EXPECT_EQ(e.tipoEntrada, EnumTipoEntrada::notaFiscalCompra);
    ASSERT_TRUE(e.notaFiscalCompra);
    EXPECT_EQ(e.notaFiscalCompra->base.id, QStringLiteral("nf-1"));
    // Product and link are expected separately because they can disagree: item 5 keeps its link
    // although the linked product is deleted, and item 2 has a product but no link.
    struct Esperado {
        std::optional<QString> produto;
        bool link;
        double quantidade;
        double precoCusto;
        bool automatico;
    };
    // Unit cost starts from vProd over qTrib: 48.00 / 24 = 2.00, and 10.00 / 3 cut to 3.33. The
    // barcode match of item 1 keeps 2.00, while the supplier-code match of item 3 expects that
    // figure divided by its factor 12, about 0.1667 and not cut again. Items without a product
    // still get quantity and cost but are not marked as linked automatically.
    const std::vector<Esperado> esperados = {
        {QStringLiteral("leite"), true, 24, 2.00, true},   {QStringLiteral("queijo"), false, 3, 3.33, true},
        {QStringLiteral("manteiga"), true, 24, 2.00 / 12, true}, {std::nullopt, false, 1, 9.99, false},
        {std::nullopt, true, 1, 5.00, false},              {std::nullopt, false, 3, 3.33, false},
    };
    for (size_t i = 0; i < esperados.size(); ++i) {
        const EntradaItemDto& it = e.itens[i];
        const Esperado& x = esperados[i];
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(it.numeroItemNotaFiscal, QString::number(i + 1));
        EXPECT_EQ(it.idEntrada, e.base.id);
        EXPECT_EQ(it.produto ? it.produto->base.id : std::nullopt, x.produto);
        EXPECT_EQ(it.produtoFornecedor.has_value(), x.link);
        EXPECT_DOUBLE_EQ(it.quantidade, x.quantidade);
        EXPECT_DOUBLE_EQ(it.precoCusto, x.precoCusto);
        EXPECT_EQ(it.analytics.vinculadoAutomaticamente, x.automatico);
        EXPECT_FALSE(it.analytics.vinculadoManualmente);
    }
    // The link remains readable on the item and still names the deleted product, even though the
    // product itself is left empty.
    EXPECT_EQ(e.itens[4].produtoFornecedor->idProduto, QStringLiteral("apagado"));
    EXPECT_EQ(contar(QStringLiteral("entrada")), 0) << "nothing is stored";
}

// The unit cost is cut on the cent it stands for; a taxable quantity of 0 or no number gives
// quantity 0 and cost 0; a link factor of 0 gives 0 and 0 in both passes.
TEST_F(EntradaNotaServiceTest, UnitCostsAndDegenerateQuantities)
{
    // Both links carry factor 0 but are reached differently: p1 through its barcode, p2 through
    // the supplier code Z2. Without the links their items would come to quantity 4 and cost 2.50,
    // so the expected zeros show that the factor was applied.
    inserirProduto(db(), QStringLiteral("p1"), {QStringLiteral("7891000000048")});
    inserirProduto(db(), QStringLiteral("p2"));
    salvarLink(QStringLiteral("p1"), QStringLiteral("UN"), 0);
    salvarLink(QStringLiteral("p2"), QStringLiteral("UN"), 0, QStringLiteral("Z2"));
    const EntradaDto e = montar({
        det("1", "A", "SEM GTIN", "1", "UN", "1", "1.15"),
        det("2", "B", "SEM GTIN", "3", "UN", "3", "100.00"),
        det("3", "C", "SEM GTIN", "1", "UN", "0", "10.00"),
        det("5", "E", "7891000000048", "4", "UN", "4", "10.00"),
        det("6", "Z2", "SEM GTIN", "4", "UN", "4", "10.00"),
    });
    // Rows go by position, not by nItem, which skips from 3 to 5 above. The first is the delicate
    // one: 1.15 * 100 is slightly below 115 in a double, so plain truncation would give 1.14. The
    // second is 100.00 / 3 cut to 33.33.
    const std::vector<std::pair<double, double>> esperados = {{1, 1.15}, {3, 33.33}, {0, 0}, {0, 0}, {0, 0}};
    for (size_t i = 0; i < esperados.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_DOUBLE_EQ(e.itens[i].quantidade, esperados[i].first);
        EXPECT_DOUBLE_EQ(e.itens[i].precoCusto, esperados[i].second);
    }
    // Index 4 is invoice item 6. A factor of 0 empties the figures but does not undo the match
    // with the product.
    EXPECT_EQ(e.itens[4].produto->base.id, QStringLiteral("p2"));

    // Cases for the cutting helper alone: the value, the decimals to keep and the result.
    struct Corte {
        double valor;
        int casas;
        double esperado;
    };
    // Cutting goes towards zero on both sides, so 2.999 gives 2.99 and -2.999 gives -2.99 with no
    // rounding up. Binary noise must not cost a digit, though: 0.7 * 3 is stored just under 2.1
    // and still has to give 2.1, and 4.35 must not drop to 4.34.
    for (const Corte& c : {Corte{1.15, 2, 1.15}, Corte{2.999, 2, 2.99}, Corte{-2.999, 2, -2.99}, Corte{0.7 * 3, 1, 2.1},
                           Corte{100.0 / 3, 2, 33.33}, Corte{4.35 * 100 / 100, 2, 4.35}})
        EXPECT_DOUBLE_EQ(cortarCasasDecimais(c.valor, c.casas), c.esperado) << c.valor;
}

TEST_F(EntradaNotaServiceTest, AnInvoiceWithoutItemsIsRefused)
{
    // Two ways to have no items, one message: first an invoice built from an empty item list, then
    // the same invoice with its compressed XML removed.
    NotaFiscalCompraDto semXml = nota({});
    EXPECT_EQ(falha([&] { service.montarEntrada(std::nullopt, semXml); }), QStringLiteral("Nenhum produto encontrado nesta Nota Fiscal."));
    semXml.xmlCompactado.reset();
    EXPECT_EQ(falha([&] { service.montarEntrada(std::nullopt, semXml); }), QStringLiteral("Nenhum produto encontrado nesta Nota Fiscal."));
}

// An invoice stored before its numbers were checked: its assembly names the first bad value
// instead of reading it as 0 (or as infinity).
TEST_F(EntradaNotaServiceTest, AStoredInvoiceWithANumberOutsideTheLayoutIsRefusedByItsAssembly)
{
    // Each case spoils one field and leaves the others valid, so the message can be tied to that
    // field. 1e300 and inf are texts a general number parser may accept, hence they are tested
    // next to a plain word.
    const std::pair<Det, QString> casos[] = {
        {det("4", "D", "SEM GTIN", "1", "UN", "muitos", "10.00"), QStringLiteral("Valor inválido em qTrib do item 4: \"muitos\".")},
        {det("1", "A", "SEM GTIN", "1e300", "UN", "1", "10.00"), QStringLiteral("Valor inválido em qCom do item 1: \"1e300\".")},
        {det("2", "B", "SEM GTIN", "1", "UN", "1", "inf"), QStringLiteral("Valor inválido em vProd do item 2: \"inf\".")},
    };
    for (const auto& caso : casos) {
        // A valid item comes first, so the message must name the bad item by its own nItem: in the
        // first case the faulty item is second in the list but is reported as item 4.
        const Det boa = det("9", "Z", "SEM GTIN", "1", "UN", "1", "1.00");
        const NotaFiscalCompraDto n = nota({boa, caso.first});
        EXPECT_EQ(falha([&] { service.montarEntrada(std::nullopt, n); }), caso.second);
    }
}

TEST_F(EntradaNotaServiceTest, AStoredEntryKeepsItsFiguresAndGetsViewsAndLinksBack)
{
    inserirProduto(db(), QStringLiteral("leite"), {QStringLiteral("7891000000024")});
    NotaFiscalCompraDto n = nota({det("1", "LT", "7891000000024", "2", "Cx", "24", "48.00"), det("2", "QJ", "SEM GTIN", "1", "UN", "1", "5")});
    NotaFiscalCompraRepositoryLocal().save(n);
    EntradaDto e = service.montarEntrada(std::nullopt, n);
    // Figures that differ on purpose from what the invoice yields (24 and 2.00), so that
    // recomputing them in the second assembly would show up as a failure.
    e.itens[0].quantidade = 20;
    e.itens[0].precoCusto = 2.5;
    e.itens.erase(e.itens.begin() + 1);  // a stored entry of one item only
    entradas->save(e);
    // Saved after the entry was assembled and stored, so the link found later can only come from
    // the lookup done by the second assembly. Its unit is CX while the invoice says Cx, which
    // exercises the comparison without letter case.
    const ProdutoFornecedorDto link = salvarLink(QStringLiteral("leite"), QStringLiteral("CX"), 12);

    const auto guardada = service.getEntradaByIdNotaFiscal(QStringLiteral("nf-1"));
    ASSERT_TRUE(guardada);
    // Given a stored entry, assembly keeps its figures and adds back the invoice item view and the
    // supplier link.
    const EntradaDto r = service.montarEntrada(guardada, n);
    ASSERT_EQ(r.itens.size(), 1u) << "an invoice item without stored item is skipped";
    EXPECT_DOUBLE_EQ(r.itens[0].quantidade, 20);
    EXPECT_DOUBLE_EQ(r.itens[0].precoCusto, 2.5);
    ASSERT_TRUE(r.itens[0].notaFiscalCompraProduto);
    EXPECT_EQ(r.itens[0].notaFiscalCompraProduto->codigoProduto(), QStringLiteral("LT"));
    ASSERT_TRUE(r.itens[0].produtoFornecedor) << "reattached by product and unit, letter case aside";
    EXPECT_EQ(r.itens[0].produtoFornecedor->base.id, link.base.id);
}

// Adds helpers for the calls that change links. They look at rows without data_hora_deletado,
// since unlinking retires rows rather than removing them.
class EntradaNotaAcoesTest : public EntradaNotaServiceTest {
protected:
    // Runs a one-item invoice through the normal assembly, then replaces the quantity with the one
    // a user would have entered. That quantity over the invoice quantity is the conversion factor,
    // for example 24 / 2 = 12. Matching happens inside, so products and links meant to be found
    // must exist before the call.
    EntradaItemDto itemDe(const Det& d, double quantidade)
    {
        EntradaDto e = montar({d});
        EntradaItemDto i = e.itens.front();
        i.quantidade = quantidade;
        return i;
    }
    // Reads the product afresh, so barcodes stored by an earlier step are included. The id must
    // exist, because the result is dereferenced unchecked.
    ProdutoDto produto(const QString& id) { return *produtos->getById(id); }
    qint64 barrasVivas(const QString& id)
    {
        return contar(QStringLiteral("prod_cod_barras"), QStringLiteral("id_produto = '%1' AND data_hora_deletado IS NULL").arg(id));
    }
    // Counts across all products and suppliers, so a test using it must account for every link it
    // has created.
    qint64 linksVivos() { return contar(QStringLiteral("produto_fornecedor"), QStringLiteral("data_hora_deletado IS NULL")); }
};

TEST_F(EntradaNotaAcoesTest, LinkAddsTheGtinAndTheFactorAndUnlinkTakesBothAway)
{
    inserirProduto(db(), QStringLiteral("leite"));
    const EntradaItemDto item = itemDe(det("1", "LT", "7891000000024", "2", "UN", "2", "48.00"), 24);

    // No link is passed, so one is built with factor 24 / 2 = 12 for the invoice's unit and
    // supplier code.
    const ProdutoVinculadoNota r = service.vincularProduto(item, produto(QStringLiteral("leite")), std::nullopt);
    EXPECT_EQ(r.produto.codigosBarras.size(), 1);
    EXPECT_EQ(r.produtoFornecedor.quantidadeProduto, 12);
    EXPECT_EQ(r.produtoFornecedor.unidadeNota, QStringLiteral("UN"));
    EXPECT_EQ(r.produtoFornecedor.codigoProdutoFornecedor, QStringLiteral("LT"));
    EXPECT_EQ(barrasVivas(QStringLiteral("leite")), 1);
    const auto guardado = links->getProdutoFornecedor(kFornecedor, QStringLiteral("leite"), QStringLiteral("UN"));
    ASSERT_TRUE(guardado);
    EXPECT_DOUBLE_EQ(guardado->quantidadeProduto, 12);

    // Again with the stored link and a new supplier code: no second barcode, the factor stays.
    EntradaItemDto outro = itemDe(det("1", "LT-NOVO", "7891000000024", "5", "UN", "5", "10"), 1);
    // Recomputing the factor here would give 1 / 5 = 0.2. The link handed in must keep its 12 and
    // take over just the new supplier code, in the same row: the live link count stays at 1.
    const ProdutoVinculadoNota r2 = service.vincularProduto(outro, produto(QStringLiteral("leite")), *guardado);
    EXPECT_EQ(barrasVivas(QStringLiteral("leite")), 1);
    EXPECT_EQ(linksVivos(), 1);
    EXPECT_DOUBLE_EQ(links->getById(guardado->base.id)->quantidadeProduto, 12);
    EXPECT_EQ(links->getById(guardado->base.id)->codigoProdutoFornecedor, QStringLiteral("LT-NOVO"));

    // The link to retire is read from the item, so the item must carry it before the unlink call.
    outro.produtoFornecedor = r2.produtoFornecedor;
    service.desvincularProduto(outro, produto(QStringLiteral("leite")));
    EXPECT_EQ(barrasVivas(QStringLiteral("leite")), 0);
    EXPECT_EQ(linksVivos(), 0);
}

TEST_F(EntradaNotaAcoesTest, UnlinkTakesABarcodeTheProductHadBefore)
{
    inserirProduto(db(), QStringLiteral("leite"), {QStringLiteral("7891000000024"), QStringLiteral("123")});
    EntradaItemDto item = itemDe(det("1", "LT", "7891000000024", "1", "UN", "1", "5"), 1);
    ASSERT_TRUE(item.produto) << "matched by its GTIN";
    ASSERT_FALSE(item.produtoFornecedor);
    // The barcode was on the product from the start and no link exists, yet unlinking still
    // retires the code that equals the invoice's GTIN. The other code, 123, stays.
    service.desvincularProduto(item, *item.produto);
    EXPECT_EQ(barrasVivas(QStringLiteral("leite")), 1) << "only the invoice's GTIN goes";

    // Neither a link nor the GTIN: nothing happens.
    EntradaItemDto nada = itemDe(det("1", "LT", "SEM GTIN", "1", "UN", "1", "5"), 1);
    service.desvincularProduto(nada, produto(QStringLiteral("leite")));
    EXPECT_EQ(barrasVivas(QStringLiteral("leite")), 1);
}

TEST_F(EntradaNotaAcoesTest, AZeroInvoiceQuantityRefusesLinkAndFactor)
{
    inserirProduto(db(), QStringLiteral("leite"));
    const EntradaItemDto item = itemDe(det("1", "LT", "7891000000024", "0", "UN", "0", "48.00"), 24);
    const QString msg = QStringLiteral("Quantidade do item na nota fiscal inválida.");
    // The factor would be 24 / 0, so the call has to fail before it writes anything; the counts at
    // the end would reveal a barcode or link saved too early.
    EXPECT_EQ(falha([&] { service.vincularProduto(item, produto(QStringLiteral("leite")), std::nullopt); }), msg);
    // A link that already has a valid factor of 3 does not get round the check: the invoice
    // quantity is tested in that path as well, and when the factor is saved.
    const ProdutoFornecedorDto l = ProdutoFornecedorDto::novo(kFornecedor, QStringLiteral("leite"), QStringLiteral("UN"), 3);
    EXPECT_EQ(falha([&] { service.vincularProduto(item, produto(QStringLiteral("leite")), l); }), msg);
    EXPECT_EQ(falha([&] { service.salvarFatorConversao(item, l); }), msg);
    EXPECT_EQ(barrasVivas(QStringLiteral("leite")), 0);
    EXPECT_EQ(contar(QStringLiteral("produto_fornecedor")), 0);
}

TEST_F(EntradaNotaAcoesTest, RegisterTakesFiscalDataAndOriginFromTheInvoice)
{
    const auto unidade = ProdUnidadeRepositoryLocal().getAll().front();
    const auto grupo = ProdGrupoService(std::make_shared<ProdGrupoRepositoryLocal>(), nullptr).getGrupoPadrao();
    ASSERT_TRUE(grupo);
    // Origin code as written in the invoice, and the code the new product must get: 1 becomes 2,
    // while the other values tried here become 0.
    struct Caso {
        QString orig;
        int origem;
    };
    int n = 0;
    for (const Caso& c : {Caso{"1", 2}, Caso{"0", 0}, Caso{"2", 0}, Caso{"5", 0}}) {
        SCOPED_TRACE(c.orig.toStdString());
        // The counter keeps supplier code, barcode and description distinct, because the products
        // of earlier rounds stay in the same database. It is raised in the description line, after
        // its last use in the round.
        Det d = det("1", QStringLiteral("C%1").arg(n), QStringLiteral("78910000001%1").arg(n), "2", "UN", "2", "10");
        d.orig = c.orig;
        d.xProd = QStringLiteral("Produto %1").arg(n++);
        const EntradaItemDto item = itemDe(d, 6);
        ProdutoDto p = service.criarProdutoDaNota(item);
        EXPECT_EQ(p.descricao, d.xProd);
        ASSERT_EQ(p.codigosBarras.size(), 1);
        // The product built from the invoice is completed with a unit, group and subgroup before
        // it is registered, as a user would do on a form.
        p.prodUnidade = unidade;
        p.prodGrupo = *grupo;
        p.prodSubgrupo = grupo->prodSubgrupos.front();
        // Registering stores product and link together; the factor is 6 / 2 = 3.
        const ProdutoVinculadoNota r = service.cadastrarProduto(item, p);
        EXPECT_TRUE(r.produto.base.dataHoraCriado);
        ASSERT_TRUE(r.produto.origemMercadoria);
        EXPECT_EQ(r.produto.origemMercadoria->codigo, c.origem);
        EXPECT_EQ(r.produto.ncm, QStringLiteral("04012010"));
        EXPECT_EQ(r.produto.cest, QStringLiteral("1700100"));
        EXPECT_TRUE(r.produto.codigoProduto);
        EXPECT_EQ(r.produto.codigosBarras.size(), 1);
        EXPECT_DOUBLE_EQ(r.produtoFornecedor.quantidadeProduto, 3);
        EXPECT_TRUE(links->getById(r.produtoFornecedor.base.id));
    }
}

TEST_F(EntradaNotaAcoesTest, SavingTheFactorWritesQuantityOverInvoiceQuantity)
{
    inserirProduto(db(), QStringLiteral("leite"));
    const EntradaItemDto item = itemDe(det("1", "LT", "SEM GTIN", "4", "UN", "4", "10"), 10);
    // Building a link computes 10 / 4 = 2.5 in memory and leaves the table untouched, so the first
    // save below has to insert it.
    ProdutoFornecedorDto l = service.montarProdutoFornecedor(item, produto(QStringLiteral("leite")));
    EXPECT_DOUBLE_EQ(l.quantidadeProduto, 2.5);
    EXPECT_FALSE(links->getById(l.base.id)) << "built, not stored";
    EntradaItemDto mais = item;
    mais.quantidade = 48;
    // The factor is derived again from the item passed in, 48 / 4 = 12, and replaces the 2.5 that
    // the link brought along.
    l = service.salvarFatorConversao(mais, l);
    EXPECT_DOUBLE_EQ(l.quantidadeProduto, 12);
    EXPECT_DOUBLE_EQ(links->getById(l.base.id)->quantidadeProduto, 12);
    // Applying goes the other way: invoice quantity 4 times factor 12 gives 48, whatever quantity
    // the item itself holds (10 here).
    EXPECT_DOUBLE_EQ(service.aplicarFatorConversao(item, l), 48);
    // Saving the same link again updates its row, which is why one live link remains at the end.
    l = service.salvarFatorConversao(item, l);
    EXPECT_DOUBLE_EQ(links->getById(l.base.id)->quantidadeProduto, 2.5);
    EXPECT_EQ(linksVivos(), 1);
}

// Runs the service against a local scripted server. The product is inserted while the fixture is
// set up, and the tests assemble their items before calling ativar, so the requests they examine
// come from the action under test.
class EntradaNotaNuvemTest : public EntradaNotaAcoesTest {
protected:
    test_support::FakeHttpServer server;

    void SetUp() override
    {
        EntradaNotaAcoesTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), QStringLiteral("chave-teste"));
        // The server picks its address at run time, so the API is pointed at it through the
        // environment. The base ends in /api/, which is why the scripted paths begin with /api/v1.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(server.baseUrl() + "/api/"));
        BaseCentralizadaApi::setBearerToken(QStringLiteral("portador"));
        inserirProduto(db(), QStringLiteral("leite"));
    }
    void TearDown() override
    {
        // The token and the environment variable belong to the whole process, so they are cleared
        // here; otherwise later tests would still point to a server that is gone.
        BaseCentralizadaApi::setBearerToken(QString());
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        InstalacaoSettings::reload();
        EntradaNotaAcoesTest::TearDown();
    }
    void ativar() { BaseCentralizadaContext::install(std::make_shared<Dispositivo>(true)); }
};

TEST_F(EntradaNotaNuvemTest, LinkGoesToTheServerFirstAndItsAnswerIsStored)
{
    const EntradaItemDto item = itemDe(det("1", "LT", "7891000000024", "2", "UN", "2", "48.00"), 24);
    ativar();
    // First an answer without the records, then the server's own copies: its ids, another factor.
    const std::string criado = DbTime::toText(QDateTime(QDate(2026, 3, 1), QTime(8, 0))).toStdString();
    // The server's copies differ from what is sent: their own ids, and factor 6 where the request
    // carries 24 / 2 = 12. Finding 6 in the table therefore proves that the answer was stored and
    // not the local values.
    const Json copia = {{"data",
                         {{"codigoBarras", {{"id", "cb-servidor"}, {"dataHoraCriado", criado}, {"codigoBarra", "7891000000024"},
                                            {"idProduto", "leite"}}},
                          {"produtoFornecedor", {{"id", "pf-servidor"}, {"dataHoraCriado", criado}, {"cpfCnpjForncedor", kFornecedor.toStdString()},
                                                 {"idProduto", "leite"}, {"unidadeNota", "UN"}, {"quantidadeProduto", 6.0},
                                                 {"codigoProdutoFornecedor", "LT"}}}}}};
    // Two answers for one path are used in the order they are queued, so the first link call meets
    // the empty data object and the second one the full copies.
    server.answer("POST", "/api/v1/produtofornecedor/vincular", test_support::ScriptedAnswer(200, "{\"data\": {}}"));
    server.answer("POST", "/api/v1/produtofornecedor/vincular", test_support::ScriptedAnswer(200, copia.dump()));
    server.answer("POST", "/api/v1/produtofornecedor/desvincular", test_support::ScriptedAnswer(204, ""));
    // Parses whatever request came last, so a body must be captured before the next service call
    // replaces it.
    const auto corpo = [&] { return Json::parse(server.lastRequest().body); };
    // An answer with status 200 but no records counts as a failure, and neither a barcode nor a
    // link may be left behind locally.
    EXPECT_EQ(falha([&] { service.vincularProduto(item, produto(QStringLiteral("leite")), std::nullopt); }),
              QStringLiteral("Não foi possível obter o retorno da nuvem."));
    EXPECT_EQ(barrasVivas(QStringLiteral("leite")), 0);
    EXPECT_EQ(contar(QStringLiteral("produto_fornecedor")), 0);
    const Json enviado = corpo();
    std::vector<std::string> chaves;
    // Key order can be checked because Json is the ordered variant; the default nlohmann type
    // would sort the keys by name.
    for (auto it = enviado.begin(); it != enviado.end(); ++it) chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"idProduto", "codigoBarras", "produtoFornecedor"}));
    EXPECT_EQ(enviado["idProduto"], "leite");
    EXPECT_EQ(enviado["codigoBarras"]["codigoBarra"], "7891000000024");
    EXPECT_EQ(enviado["codigoBarras"]["idDispositivo"], "dispositivo-1");
    EXPECT_EQ(enviado["produtoFornecedor"]["quantidadeProduto"], 12.0);

    const ProdutoVinculadoNota r = service.vincularProduto(item, produto(QStringLiteral("leite")), std::nullopt);
    EXPECT_EQ(r.produtoFornecedor.base.id, QStringLiteral("pf-servidor"));
    EXPECT_DOUBLE_EQ(links->getById(QStringLiteral("pf-servidor"))->quantidadeProduto, 6);
    EXPECT_EQ(contar(QStringLiteral("prod_cod_barras"), QStringLiteral("id_prod_cod_barras = 'cb-servidor'")), 1);
    EXPECT_EQ(barrasVivas(QStringLiteral("leite")), 1);

    // Unlink: the ids go first, then both rows are retired.
    EntradaItemDto vinculado = item;
    vinculado.produtoFornecedor = r.produtoFornecedor;
    // The product is read again so that it holds the barcode row stored under the server's id;
    // that id and the link's id are what the request must carry. The empty 204 answer is accepted
    // as success.
    service.desvincularProduto(vinculado, produto(QStringLiteral("leite")));
    const Json d = corpo();
    EXPECT_EQ(server.lastRequest().path, "/api/v1/produtofornecedor/desvincular");
    EXPECT_EQ(d["idProduto"], "leite");
    EXPECT_EQ(d["idCodigoBarras"], "cb-servidor");
    EXPECT_EQ(d["idProdutoFornecedor"], "pf-servidor");
    EXPECT_EQ(barrasVivas(QStringLiteral("leite")), 0);
    EXPECT_EQ(linksVivos(), 0);
}

TEST_F(EntradaNotaNuvemTest, AFactorAnswerWithoutLinkWritesNothing)
{
    const EntradaItemDto item = itemDe(det("1", "LT", "SEM GTIN", "2", "UN", "2", "10"), 24);
    // Built but not stored, so a row in the table at the end could only come from one of the two
    // failed saves.
    const ProdutoFornecedorDto l = service.montarProdutoFornecedor(item, produto(QStringLiteral("leite")));
    ativar();
    server.answer("PUT", "/api/v1/produtofornecedor", test_support::ScriptedAnswer(200, "[]"));
    server.answer("PUT", "/api/v1/produtofornecedor", test_support::ScriptedAnswer(500, "{\"message\": \"falhou\"}"));
    // First a 200 whose body holds no link, then a 500. The second check asks just for some
    // message, without fixing its text.
    EXPECT_EQ(falha([&] { service.salvarFatorConversao(item, l); }), QStringLiteral("Erro ao atualizar produto."));
    EXPECT_FALSE(falha([&] { service.salvarFatorConversao(item, l); }).isEmpty());
    EXPECT_EQ(contar(QStringLiteral("produto_fornecedor")), 0);
}

TEST_F(EntradaNotaNuvemTest, RegisteringAProductFromTheInvoiceGoesToTheServerFirstAndStoresItsCopies)
{
    const auto unidade = ProdUnidadeRepositoryLocal().getAll().front();
    const auto grupo = ProdGrupoService(std::make_shared<ProdGrupoRepositoryLocal>(), nullptr).getGrupoPadrao();
    ASSERT_TRUE(grupo);
    Det d = det("1", "QJ", "7891000000031", "2", "UN", "2", "10");
    d.xProd = QStringLiteral("Queijo");
    const EntradaItemDto item = itemDe(d, 6);
    ProdutoDto p = service.criarProdutoDaNota(item);
    // A fixed id lets the scripted answer, the request checks and the row counts refer to the same
    // product.
    p.base.id = QStringLiteral("queijo");
    p.prodUnidade = unidade;
    p.prodGrupo = *grupo;
    p.prodSubgrupo = grupo->prodSubgrupos.front();
    ativar();
    // Copied after unit, group and subgroup are set, so the answer describes a complete product.
    // The changed description then tells the server's copy apart from the local one.
    ProdutoDto comoServidor = p;
    comoServidor.base.dataHoraCriado = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    comoServidor.descricao = QStringLiteral("Queijo minas");
    comoServidor.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
    const std::string criado = DbTime::toText(QDateTime(QDate(2026, 3, 1), QTime(8, 0))).toStdString();
    const Json resposta = {{"data",
                            {{"produto", ProdutoContract(comoServidor, QStringLiteral("outro")).toJson()},
                             {"produtoFornecedor", {{"id", "pf-servidor"}, {"dataHoraCriado", criado}, {"cpfCnpjForncedor", kFornecedor.toStdString()},
                                                    {"idProduto", "queijo"}, {"unidadeNota", "UN"}, {"quantidadeProduto", 3.0},
                                                    {"codigoProdutoFornecedor", "QJ"}}}}}};
    server.answer("POST", "/api/v1/produtofornecedor/cadastrar", test_support::ScriptedAnswer(200, R"({"data": {"produto": null}})"));
    server.answer("POST", "/api/v1/produtofornecedor/cadastrar", test_support::ScriptedAnswer(200, resposta.dump()));
    // A null product in the answer is refused like missing data. The counts below show that
    // neither product nor link was written before the answer had been checked.
    EXPECT_EQ(falha([&] { service.cadastrarProduto(item, p); }), QStringLiteral("Não foi possível obter o retorno da nuvem."));
    EXPECT_EQ(contar(QStringLiteral("produto"), QStringLiteral("id_produto = 'queijo'")), 0);
    EXPECT_EQ(contar(QStringLiteral("produto_fornecedor")), 0);
    const Json enviado = Json::parse(server.lastRequest().body);
    ASSERT_TRUE(enviado.contains("produto") && enviado.contains("produtoFornecedor"));
    EXPECT_EQ(enviado["produto"]["id"], "queijo");
    EXPECT_EQ(enviado["produtoFornecedor"]["idProduto"], "queijo");

    // The same product can be registered again after the failure. The result and the tables now
    // hold the server's description and link id, and the final count of 1 shows that the failed
    // attempt left no second row.
    const ProdutoVinculadoNota r = service.cadastrarProduto(item, p);
    EXPECT_EQ(r.produto.descricao, QStringLiteral("Queijo minas"));
    EXPECT_EQ(r.produtoFornecedor.base.id, QStringLiteral("pf-servidor"));
    EXPECT_TRUE(links->getById(QStringLiteral("pf-servidor")));
    EXPECT_EQ(contar(QStringLiteral("produto"), QStringLiteral("id_produto = 'queijo'")), 1);
}

}  // namespace
