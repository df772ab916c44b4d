/*
 * Checks the entry stores without a database: the values an item derives from its product and
 * invoice line, and the totals and flags an entry derives from its items. The helpers build
 * records in memory and turn them into stores through the factories. The second test then changes
 * the stores in place, watches a reaction follow, and converts the entry back to a record to copy
 * it with new ids.
 */
#include <gtest/gtest.h>

#include "fiskaro/src/nfe/det.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/nota_fiscal_compra/stores/nota_fiscal_compra_store.h"
#include "modules/produto/stores/produto_store.h"

namespace {

// Parses a small XML fragment into a real invoice line, so a test states only the tags it is about
// and the others stay absent.
NotaFiscalCompraProdutoDto linhaDaNota(const QString& prod)
{
    return NotaFiscalCompraProdutoDto(
        fiskaro::parseRecord<fiskaro::Det>(fiskaro::parseXml(QStringLiteral("<det nItem=\"1\"><prod>%1</prod></det>").arg(prod))),
        QStringLiteral("12345678000199"));
}

// Unit KG and three decimals are fixed here because the quantity display is expected to take both
// from the product.
ProdutoDto produtoCom(const QString& descricao, std::vector<QString> barras = {})
{
    ProdutoDto p = ProdutoDto::novo();
    p.base.id = QStringLiteral("id-") + descricao;
    p.descricao = descricao;
    p.prodUnidade->descricao = QStringLiteral("KG");
    p.numeroCasasDecimaisEstoque = 3;
    for (const QString& b : barras) p.codigosBarras.append(ProdCodBarrasDto(b));
    return p;
}

// precoCustoTotal is left unset on the record, so the total read from the store is one it worked
// out from cost and quantity.
std::shared_ptr<EntradaItemStore> itemStore(double preco, double qtd, std::optional<ProdutoDto> p = std::nullopt,
                                       std::optional<NotaFiscalCompraProdutoDto> l = std::nullopt)
{
    EntradaItemDto d;
    d.precoCusto = preco;
    d.quantidade = qtd;
    d.produto = std::move(p);
    d.notaFiscalCompraProduto = std::move(l);
    return EntradaItemFactory::fromDto(d);
}

TEST(EntradaStoreTest, LineValuesFollowTheProductAndTheInvoiceLine)
{
    // In binary 1.005 lies just under its written value, so plain rounding to the cent would give
    // 1.00. 2.675 is the same kind of case, while 0.333 x 3 = 0.999 goes up to 1.
    EXPECT_DOUBLE_EQ(itemStore(1.005, 1)->precoCustoTotal(), 1.01) << "the one rounding rule, with its tolerance";
    EXPECT_DOUBLE_EQ(itemStore(2.675, 1)->precoCustoTotal(), 2.68);
    EXPECT_DOUBLE_EQ(itemStore(0.333, 3)->precoCustoTotal(), 1.0);

    // With neither product nor invoice line there is no barcode at all. The next item has a line
    // that says "SEM GTIN", and gives an empty barcode instead of none.
    const auto solto = itemStore(1, 2.5);
    EXPECT_EQ(solto->descricaoProduto(), QStringLiteral("Produto não identificado"));
    EXPECT_FALSE(solto->codigoBarras());
    EXPECT_EQ(solto->quantidadeDisplay(), QStringLiteral("2,5"));
    EXPECT_EQ(itemStore(1, 3.0)->quantidadeDisplay(), QStringLiteral("3"));

    const auto daNota = itemStore(1, 1, std::nullopt, linhaDaNota(QStringLiteral("<xProd>Leite integral</xProd><cEANTrib>SEM GTIN</cEANTrib>"
                                                                         "<qCom>1.50</qCom><uTrib>UN</uTrib>")));
    EXPECT_EQ(daNota->descricaoProduto(), QStringLiteral("Leite integral"));
    EXPECT_EQ(daNota->codigoBarras(), QString());
    EXPECT_EQ(daNota->codigoBarrasDisplay(), QStringLiteral("Não informado"));
    // The quantity is written "1.50", but the trailing zero does not count as a decimal place.
    EXPECT_EQ(daNota->numeroCasasDecimaisQuantidade(), 1);
    EXPECT_EQ(daNota->descricaoUnidadeNotaFiscal(), QStringLiteral("UN"));

    struct Caso {
        QString gtin;
        QString esperado;
    };
    // 789 is the product's second barcode and 555 is not one of its barcodes. Both come back, so
    // the GTIN on the invoice line wins over the product's own first barcode, 111.
    for (const Caso& c : {Caso{"789", "789"}, Caso{"555", "555"}}) {
        const auto i = itemStore(1, 1234.5, produtoCom(QStringLiteral("Queijo"), {QStringLiteral("111"), QStringLiteral("789")}),
                            linhaDaNota(QStringLiteral("<cEANTrib>%1</cEANTrib>").arg(c.gtin)));
        EXPECT_EQ(i->codigoBarras(), c.esperado);
        EXPECT_EQ(i->toDto().codigoBarras(), c.esperado) << "the record agrees with the store";
        EXPECT_EQ(i->descricaoProduto(), QStringLiteral("Queijo"));
        EXPECT_EQ(i->quantidadeDisplay(), QStringLiteral("1.234,500 KG"));
    }
}

TEST(EntradaStoreTest, TotalsReactAndCopiesGetFreshIds)
{
    auto entrada = EntradaFactory::newStore(EnumTipoEntrada::notaFiscalCompra);
    EXPECT_DOUBLE_EQ(entrada->valorTotal(), 0);
    EXPECT_FALSE(entrada->temProdutoNaoVinculado());
    entrada->itens.add(itemStore(2.5, 2, produtoCom(QStringLiteral("Leite"))));
    auto semProduto = itemStore(1.25, 4);
    entrada->itens.add(semProduto);

    std::vector<bool> visto;
    // Created while one item is still without a product. Nothing is recorded at the start, only
    // changes, so the list ends up with the single false of the moment the last item is linked.
    Reaction<bool> reacao([&] { return entrada->temProdutoNaoVinculado(); }, [&](const bool& v) { visto.push_back(v); });
    EXPECT_TRUE(entrada->temProdutoNaoVinculado());
    // 2.5 x 2 plus 1.25 x 4 makes 10; halving the second quantity below brings it to 7.5.
    EXPECT_DOUBLE_EQ(entrada->valorTotal(), 10);
    semProduto->quantidade = 2;
    EXPECT_DOUBLE_EQ(entrada->valorTotal(), 7.5);
    semProduto->produto = ProdutoStoreFactory::fromDto(produtoCom(QStringLiteral("Queijo")));
    EXPECT_EQ(visto, std::vector<bool>{false}) << "the last link clears the flag at once";

    NotaFiscalCompraDto nota = NotaFiscalCompraDto::novo(QStringLiteral("nf-1"));
    nota.chaveAcesso = QStringLiteral("35260112345678000199550010000012341000012345");
    nota.valorTotal = 7.5;
    entrada->notaFiscalCompra = NotaFiscalCompraFactory::fromDto(nota);
    EXPECT_EQ(entrada->notaFiscalCompra->toDto(), nota) << "an invoice goes through its store unchanged";

    const EntradaDto dto = entrada->toDto();
    // Copied twice from the same record, to show that the ids are new on each call and that items
    // point at their own copy of the entry.
    const EntradaDto a = EntradaFactory::recriarIds(dto);
    const EntradaDto b = EntradaFactory::recriarIds(dto);
    EXPECT_NE(a.base.id, dto.base.id);
    EXPECT_NE(a.base.id, b.base.id);
    EXPECT_TRUE(a.base.isNew());
    ASSERT_EQ(a.itens.size(), 2u);
    for (size_t i = 0; i < a.itens.size(); ++i) {
        EXPECT_NE(a.itens[i].base.id, dto.itens[i].base.id);
        EXPECT_NE(a.itens[i].base.id, b.itens[i].base.id);
        EXPECT_EQ(a.itens[i].idEntrada, *a.base.id);
        EXPECT_EQ(a.itens[i].produto->descricao, dto.itens[i].produto->descricao);
    }
    EXPECT_DOUBLE_EQ(a.itens[1].precoCustoTotal, 2.5);
    // Only the entry and its items get new ids; the invoice keeps its own, because the copy still
    // refers to the same document.
    EXPECT_EQ(a.notaFiscalCompra->base.id, QStringLiteral("nf-1"));
    EXPECT_EQ(a.tipoEntrada, EnumTipoEntrada::notaFiscalCompra);
}

}  // namespace
