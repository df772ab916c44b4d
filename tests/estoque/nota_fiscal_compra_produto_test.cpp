/*
 * Parses small invoice-line fragments and checks what the line DTO derives from them: cost, IPI,
 * origin, GTIN, quantity and display texts. A second group stores supplier-product links in the
 * test database, then checks which link a lookup picks and what becomes of the links once their
 * product is deleted. The line tests work purely in memory, while the link tests insert the
 * product row first and then the links that name it.
 */
#include <gtest/gtest.h>

#include "estoque_fixture.h"
#include "fiskaro/src/nfe/det.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_service.h"

using namespace estoque_teste;

namespace {

// Runs the fragments through the real XML parser, so a tag left out reaches the DTO as absent
// rather than as a default set by hand. The first argument holds the children of prod; the second
// must bring its own imposto element.
NotaFiscalCompraProdutoDto linha(const QString& prod, const QString& imposto = {})
{
    // One arg call with both fragments substitutes in a single pass. Chained calls would also
    // expand a %2 that happened to stand inside the first fragment.
    const QString xml = QStringLiteral("<det nItem=\"3\"><prod>%1</prod>%2</det>").arg(prod, imposto);
    return NotaFiscalCompraProdutoDto(fiskaro::parseRecord<fiskaro::Det>(fiskaro::parseXml(xml)), QStringLiteral("12345678000199"));
}

TEST(NotaFiscalCompraProdutoTest, LineCostAddsChargesAndTaxesLessTheDiscount)
{
    const auto l = linha(QStringLiteral("<vProd>100.00</vProd><vFrete>10.00</vFrete><vDesc>5.00</vDesc>"),
                         QStringLiteral("<imposto><IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vIPI>3.25</vIPI></IPITrib></IPI></imposto>"));
    // 100 + 10 freight - 5 discount + 3.25 IPI = 108.25.
    EXPECT_DOUBLE_EQ(l.precoCusto(), 108.25);
    EXPECT_DOUBLE_EQ(l.valorIPI(), 3.25);
    EXPECT_EQ(l.numeroItem(), QStringLiteral("3"));

    const auto todos = linha(QStringLiteral("<vProd>50</vProd><vFrete>1</vFrete><vSeg>2</vSeg><vDesc>4</vDesc><vOutro>3</vOutro>"),
                             QStringLiteral("<imposto><ICMS><ICMS10><orig>1</orig><CST>10</CST><vICMSST>7.5</vICMSST></ICMS10></ICMS>"
                                            "<IPI><cEnq>999</cEnq></IPI></imposto>"));
    // Each charge has a different amount, so a dropped one shows in the sum: 50 + 1 + 2 + 3 - 4 +
    // 7.5 of ICMS ST = 59.5.
    EXPECT_DOUBLE_EQ(todos.precoCusto(), 59.5);
    EXPECT_DOUBLE_EQ(todos.valorIPI(), 0) << "an IPI group without IPITrib";
    EXPECT_EQ(todos.origemMercadoria(), 1);

    // With an empty prod and no taxes the amounts fall to 0, but origin and product code stay
    // unset: origin 0 is a real value and must not stand for "not given".
    const auto vazio = linha({});
    EXPECT_DOUBLE_EQ(vazio.precoCusto(), 0);
    EXPECT_FALSE(vazio.origemMercadoria());
    EXPECT_FALSE(vazio.codigoProduto());
    EXPECT_EQ(vazio.descricao(), QString());
}

TEST(NotaFiscalCompraProdutoTest, GtinsQuantitiesAndDisplays)
{
    struct Caso {
        QString cEANTrib;
        QString eanTrib;
        QString display;
    };
    for (const Caso& c : {Caso{"<cEANTrib>SEM GTIN</cEANTrib>", "", "Não informado"},
                          Caso{"<cEANTrib>Sem Gtin</cEANTrib>", "", "Não informado"}, Caso{"", "", "Não informado"},
                          Caso{"<cEANTrib>7891000000024</cEANTrib>", "7891000000024", "7891000000024"}}) {
        // cEAN is filled in each case with a different code, so an empty result proves that
        // eanTrib does not fall back to it. The "SEM GTIN" text counts as no code whatever its
        // case.
        const auto l = linha(QStringLiteral("<cEAN>7891000000017</cEAN>") + c.cEANTrib);
        EXPECT_EQ(l.eanTrib(), c.eanTrib) << c.cEANTrib.toStdString();
        EXPECT_EQ(l.eanTribDisplay(), c.display) << c.cEANTrib.toStdString();
    }
    struct Qtd {
        QString qCom;
        int casas;
        QString display;
    };
    // Decimals are counted without trailing zeros: "12.0000" gives 0 places and "0.125" gives 3.
    // The display uses a comma for decimals and a dot for thousands, and text that is no number
    // reads as 0.
    for (const Qtd& q : {Qtd{"1234.5", 1, "1.234,5 CX"}, Qtd{"12.0000", 0, "12 CX"}, Qtd{"0.125", 3, "0,125 CX"}, Qtd{"doze", 0, "0 CX"}}) {
        const auto l = linha(QStringLiteral("<uCom>CX</uCom><qCom>%1</qCom>").arg(q.qCom));
        EXPECT_EQ(l.qtdCasasDecimais(), q.casas) << q.qCom.toStdString();
        EXPECT_EQ(l.qtdDisplay(), q.display) << q.qCom.toStdString();
    }
}

class ProdutoFornecedorTest : public DbTest {
protected:
    // Shared with the service under test, so rows saved here directly and rows saved by the
    // service go through one repository.
    std::shared_ptr<ProdutoFornecedorRepositoryLocal> repo = std::make_shared<ProdutoFornecedorRepositoryLocal>();

    // Inserts a minimal product whose description equals its id. Unit, group and subgroup are
    // borrowed from whatever rows the database already has, and the code is the row count plus
    // one, so successive products get different codes.
    void produto(const QString& id)
    {
        db().execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                                    "id_prod_grupo, origem_mercadoria, codigo_produto) VALUES (?, '2026-01-01T10:00:00.000', ?, "
                                    "(SELECT id_prod_unidade FROM prod_unidade LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                    "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, (SELECT COUNT(*) + 1 FROM produto))"),
                     {id, id});
    }
    ProdutoFornecedorDto link(const QString& idProduto, const QString& unidade, double fator, const QString& criado)
    {
        ProdutoFornecedorDto l = ProdutoFornecedorDto::novo(QStringLiteral("12345678000199"), idProduto, unidade, fator);
        // The creation time is fixed before saving because "latest" is judged by it; rows stamped
        // by the clock would lie too close together to test the order.
        l.base.dataHoraCriado = DbTime::parse(criado);
        repo->save(l);
        return l;
    }
};

TEST_F(ProdutoFornecedorTest, TheLatestLinkOfTheExactUnitWins)
{
    produto(QStringLiteral("p1"));
    produto(QStringLiteral("p2"));
    link(QStringLiteral("p1"), QStringLiteral("CX"), 6, QStringLiteral("2026-01-01T10:00:00.000"));
    link(QStringLiteral("p1"), QStringLiteral("CX"), 12, QStringLiteral("2026-01-05T10:00:00.000"));
    link(QStringLiteral("p1"), QStringLiteral("cx"), 24, QStringLiteral("2026-01-09T10:00:00.000"));
    ProdutoFornecedorService service(repo);
    const auto achado = service.getProdutoFornecedor(QStringLiteral("12345678000199"), QStringLiteral("p1"), QStringLiteral("CX"));
    ASSERT_TRUE(achado);
    // The newest row of all is the "cx" one with 24, but the unit is compared with its case, which
    // leaves 6 and 12; the later of those two is 12.
    EXPECT_DOUBLE_EQ(achado->quantidadeProduto, 12);
    EXPECT_FALSE(achado->codigoProdutoFornecedor);
    EXPECT_FALSE(service.getProdutoFornecedor(QStringLiteral("12345678000199"), QStringLiteral("p1"), QStringLiteral("UN")));
    EXPECT_EQ(repo->getByCnpjFornecedor(QStringLiteral("12345678000199")).size(), 3u);

    ProdutoFornecedorDto novo = ProdutoFornecedorDto::novo(QStringLiteral("12345678000199"), QStringLiteral("p2"), QStringLiteral("UN"), 1,
                                                           QStringLiteral("LT-01"));
    // The record counts as new until it is saved, and no creation time is set here, so the value
    // found in the table below was filled in during the save.
    EXPECT_TRUE(novo.base.isNew());
    service.saveOrUpdate(novo);
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT data_hora_criado FROM produto_fornecedor WHERE id_produto = 'p2'")).isNull());
    EXPECT_EQ(repo->getById(novo.base.id)->codigoProdutoFornecedor, QStringLiteral("LT-01"));
}

TEST_F(ProdutoFornecedorTest, DeletingAProductRetiresOnlyItsLiveLinks)
{
    produto(QStringLiteral("p1"));
    const auto a = link(QStringLiteral("p1"), QStringLiteral("CX"), 6, QStringLiteral("2026-01-01T10:00:00.000"));
    link(QStringLiteral("p1"), QStringLiteral("UN"), 1, QStringLiteral("2026-01-02T10:00:00.000"));
    ProdutoFornecedorDto velho = link(QStringLiteral("p1"), QStringLiteral("PC"), 2, QStringLiteral("2026-01-03T10:00:00.000"));
    // Retired before the product is, with an earlier time, so that a blanket update of the links
    // would show up as a changed date.
    velho.base.dataHoraDeletado = DbTime::parse(u"2026-01-04T10:00:00.000");
    repo->update(velho);
    // Plain SQL retires the product, with no service or repository call in between, so the links
    // must follow without help from the code that deletes products.
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-02-01T10:00:00.000' WHERE id_produto = 'p1'"));
    EXPECT_TRUE(repo->getByCnpjFornecedor(QStringLiteral("12345678000199")).empty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM produto_fornecedor WHERE id_produto_fornecedor = ?"),
                          {*velho.base.id})
                  .toString(),
              QStringLiteral("2026-01-04T10:00:00.000"))
        << "a link deleted before keeps its time";
    EXPECT_TRUE(repo->getById(a.base.id, true)->base.isDeleted());
}

}  // namespace
