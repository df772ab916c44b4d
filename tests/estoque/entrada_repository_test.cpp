/*
 * Exercises the local entry repository against a real test database: what a save refuses, what a
 * full load brings back, what the list rows sum, and whether a large load works. The fixture seeds
 * products p1 and p2 and offers builders that make entries in memory, so a test builds, saves and
 * then reads back. Where the repository would refuse a state, such as an entry with only deleted
 * items, the test saves a valid entry first and changes the rows with SQL. The large test writes
 * its rows directly for the same tables.
 */
#include <gtest/gtest.h>

#include "estoque_fixture.h"
#include "fiskaro/src/nfe/det.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"

using namespace estoque_teste;

namespace {

// Suppliers and products must be in the database before an entry refers to them, so products are
// seeded in SetUp and fornecedor() saves at once, while item() and entrada() only build records.
class EntradaRepositoryTest : public DbTest {
protected:
    EntradaRepositoryLocal repo;
    FornecedorRepositoryLocal fornecedores;

    void SetUp() override
    {
        DbTest::SetUp();
        produto(QStringLiteral("p1"), QStringLiteral("Leite integral"), 1);
        produto(QStringLiteral("p2"), QStringLiteral("Queijo minas"), 2);
    }

    void produto(const QString& id, const QString& descricao, int codigo, Transaction* txn = nullptr)
    {
        // Inside an open transaction the insert goes through that transaction's database handle;
        // otherwise it uses the fixture's.
        Database& d = txn ? txn->db() : db();
        d.execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                                 "id_prod_grupo, origem_mercadoria, codigo_produto) VALUES (?, '2026-01-01T10:00:00.000', ?, "
                                 "(SELECT id_prod_unidade FROM prod_unidade LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                 "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?)"),
                  {id, descricao, codigo});
    }

    // Saves the supplier and returns the same record, so an entry can carry it and a test can
    // filter by its id.
    FornecedorDto fornecedor(const QString& fantasia, const QString& cpfCnpj)
    {
        FornecedorDto f;
        f.razaoSocial = fantasia + QStringLiteral(" Ltda");
        f.nomeFantasia = fantasia;
        f.cpfCnpj = cpfCnpj;
        fornecedores.save(f);
        return f;
    }

    // The description is set to the id, not to the text in the table. Validation messages
    // therefore quote "p1", while a load that shows "Leite integral" proves that the name was read
    // from the product row.
    static EntradaItemDto item(const QString& idProduto, double quantidade, double precoCusto, bool deletado = false)
    {
        EntradaItemDto i;
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = idProduto;
        p.descricao = idProduto;
        i.produto = p;
        i.quantidade = quantidade;
        i.precoCusto = precoCusto;
        // The total is given unrounded, as quantity times cost: 2 at 3.5 gives 7.
        i.precoCustoTotal = quantidade * precoCusto;
        // Marks the item as deleted before the save, which is how an item removed while editing
        // reaches the repository.
        if (deletado) i.base.dataHoraDeletado = QDateTime::currentDateTime();
        return i;
    }

    EntradaDto entrada(const QDateTime& quando, std::optional<FornecedorDto> f, std::vector<EntradaItemDto> itens,
                       EnumTipoEntrada tipo = EnumTipoEntrada::manual)
    {
        EntradaDto e;
        e.dataHora = quando;
        e.fornecedor = std::move(f);
        e.tipoEntrada = tipo;
        e.itens = std::move(itens);
        return e;
    }
};

// The tests shift this one instant by days or seconds, so expected orders and date bounds can be
// worked out by hand.
const QDateTime kDia(QDate(2026, 2, 10), QTime(9, 0));

// Each case breaks one rule, or breaks a later one as well to show which is checked first. The
// entry without a supplier also has no items, yet the message is about the supplier.
TEST_F(EntradaRepositoryTest, ValidationsComeInOrder)
{
    const FornecedorDto f = fornecedor(QStringLiteral("Serra Azul"), QStringLiteral("12345678000199"));
    EXPECT_TRUE(EntradaDto().base.id && EntradaDto().base.isNew()) << "a new entry has an id and counts as new";
    EXPECT_NE(EntradaDto().base.id, EntradaDto().base.id);

    EntradaItemDto semProduto;
    semProduto.quantidade = 1;
    // The same item with an invoice line attached: the message can then name the product by the
    // line's xProd, where the bare item only gets the general wording.
    EntradaItemDto linhaSemProduto = semProduto;
    fiskaro::Det det;
    det.prod = fiskaro::Prod();
    det.prod->xProd = QStringLiteral("Leite integral");
    linhaSemProduto.notaFiscalCompraProduto = NotaFiscalCompraProdutoDto(det, f.cpfCnpj);

    struct Caso {
        const char* nome;
        EntradaDto e;
        QString mensagem;
    };
    // A deleted item does not count as an item, so an entry holding just one of those is refused
    // like an empty one.
    std::vector<Caso> casos = {
        {"sem fornecedor", entrada(kDia, std::nullopt, {}), "Informe um fornecedor para a entrada manual."},
        {"itens apagados", entrada(kDia, f, {item("p1", 1, 1, true)}), "Informe pelo menos um item na entrada manual."},
        {"linha sem produto", entrada(kDia, f, {linhaSemProduto}),
         "É necessário vincular o item \"Leite integral\" com algum produto cadastrado."},
        {"item sem produto", entrada(kDia, f, {semProduto}), "É necessário vincular o item com algum produto cadastrado."},
        {"quantidade zero", entrada(kDia, f, {item("p1", 0, 1)}), "A quantidade do produto \"p1\" deve ser maior que zero."},
    };
    for (Caso& c : casos) EXPECT_EQ(falha([&] { repo.save(c.e); }), c.mensagem) << c.nome;
    // The count has no filter on the deletion time, so even a row left behind as deleted would
    // fail here.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM entrada")).toInt(), 0) << "nothing stays of a refused entry";

    EntradaDto daNota = entrada(kDia, std::nullopt, {}, EnumTipoEntrada::notaFiscalCompra);
    EXPECT_NO_THROW(repo.save(daNota)) << "an invoice entry needs neither supplier nor items";
    // An item cannot be detached from its entry: a null parent id is an error, not a way to clear
    // the link.
    EXPECT_EQ(falha([&] { EntradaItemDto i; i.setParentId(std::nullopt); }), QStringLiteral("Identificador da entrada não informado."));
}

// Saves four entries in an order that differs from their dates, then deletes what they refer to.
// This separates the date order from the insertion order, and shows that a reference survives the
// deletion of its row.
TEST_F(EntradaRepositoryTest, FullLoadPagesEntriesAndBringsReferencesDeletedOnesIncluded)
{
    const FornecedorDto f = fornecedor(QStringLiteral("Serra Azul"), QStringLiteral("12345678000199"));
    NotaFiscalCompraRepositoryLocal notas;
    NotaFiscalCompraDto nota = NotaFiscalCompraDto::novo(QStringLiteral("nf-1"));
    nota.chaveAcesso = kChave;
    nota.nomeFornecedor = QStringLiteral("Serra Azul");
    notas.save(nota);

    EntradaDto velha = entrada(kDia, f, {item("p1", 2, 3.5)});
    // Three items, the last one deleted: a normal load must give two and a load with deleted rows
    // three.
    EntradaDto nova = entrada(kDia.addDays(1), f, {item("p1", 1, 10), item("p2", 3, 2), item("p2", 4, 2, true)},
                              EnumTipoEntrada::notaFiscalCompra);
    nova.notaFiscalCompra = nota;
    nova.itens[0].numeroItemNotaFiscal = QStringLiteral("1");
    // This has to be an invoice entry, because a manual one without items is refused by the save.
    EntradaDto vazia = entrada(kDia.addDays(-1), f, {}, EnumTipoEntrada::notaFiscalCompra);
    // Saved with a live item, since an entry whose items are all deleted would be refused; the
    // item is marked deleted by SQL further down.
    EntradaDto soApagados = entrada(kDia.addDays(-2), f, {item("p1", 1, 1)});
    repo.save(velha);
    repo.save(nova);
    repo.save(vazia);
    repo.save(soApagados);
    db().execute(QStringLiteral("UPDATE entrada_item SET data_hora_deletado = '2026-02-01T00:00:00.000' WHERE id_entrada = ?"),
                 {*soApagados.base.id});
    // Done after the saves, so the entries already point at the invoice and at p2 when these are
    // deleted.
    db().execute(QStringLiteral("UPDATE nota_fiscal_compra SET data_hora_deletado = '2026-02-01T00:00:00.000'"));
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-02-01T00:00:00.000' WHERE id_produto = 'p2'"));

    const auto todas = repo.getAll();
    ASSERT_EQ(todas.size(), 3u) << "an entry whose items are all deleted is left out, one without items is not";
    // Newest first by the entry's own date: 11, 10 and 9 February. The fourth entry, of 8
    // February, is the one left out.
    EXPECT_EQ(todas[0].base.id, nova.base.id);
    EXPECT_EQ(todas[1].base.id, velha.base.id);
    EXPECT_EQ(todas[2].base.id, vazia.base.id);
    EXPECT_TRUE(todas[2].itens.empty());

    const EntradaDto& lida = todas[0];
    ASSERT_EQ(lida.itens.size(), 2u);
    EXPECT_EQ(lida.tipoEntrada, EnumTipoEntrada::notaFiscalCompra);
    ASSERT_TRUE(lida.notaFiscalCompra);
    EXPECT_EQ(lida.notaFiscalCompra->chaveAcesso, kChave) << "a deleted invoice still loads";
    ASSERT_TRUE(lida.fornecedor);
    EXPECT_EQ(lida.fornecedor->nomeFantasia, QStringLiteral("Serra Azul"));
    EXPECT_EQ(lida.itens[0].produto->descricao, QStringLiteral("Leite integral"));
    EXPECT_EQ(lida.itens[1].produto->descricao, QStringLiteral("Queijo minas")) << "a deleted product still loads";
    EXPECT_EQ(lida.itens[0].numeroItemNotaFiscal, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(lida.itens[1].precoCustoTotal, 6);

    // The newest entry has two live items, so a limit applied to the joined rows would return it
    // with only one of them.
    QueryOptions pagina;
    pagina.limit = 1;
    pagina.offset = 0;
    auto primeira = repo.getAll(pagina);
    ASSERT_EQ(primeira.size(), 1u);
    EXPECT_EQ(primeira[0].itens.size(), 2u) << "the limit counts entries, not rows";
    pagina.offset = 1;
    EXPECT_EQ(repo.getAll(pagina)[0].base.id, velha.base.id);

    // With deleted rows asked for, the deleted third item of the same entry comes back too.
    QueryOptions comApagados;
    comApagados.deleted = true;
    comApagados.id = nova.base.id;
    EXPECT_EQ(repo.getFull(comApagados)[0].itens.size(), 3u);

    EXPECT_EQ(repo.getByIdNotaFiscal(QStringLiteral("nf-1"))->base.id, nova.base.id);
    // Deleting the entry also marks its items as deleted, and the lookup by invoice stops finding
    // it, so the invoice no longer counts as entered.
    repo.deleteRecord(*repo.getById(nova.base.id));
    EXPECT_FALSE(repo.getByIdNotaFiscal(QStringLiteral("nf-1")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM entrada_item WHERE id_entrada = ? AND data_hora_deletado IS NULL"),
                          {*nova.base.id})
                  .toInt(),
              0);

    // Written by SQL because the enum offers no such value. One bad row makes the whole load throw
    // instead of being skipped or read as another kind.
    db().execute(QStringLiteral("UPDATE entrada SET tipo_entrada = 7 WHERE id_entrada = ?"), {*velha.base.id});
    EXPECT_THROW(repo.getAll(), AppException) << "a kind that is no member fails the load";
}

// The invoice entry exists to show that the kind filter works: three entries are saved and two
// rows come back.
TEST_F(EntradaRepositoryTest, ListRowsSumTheLiveItemsOfManualEntriesWithSupplier)
{
    const FornecedorDto a = fornecedor(QStringLiteral("Serra Azul"), QStringLiteral("12345678000199"));
    const FornecedorDto b = fornecedor(QStringLiteral("Campo Verde"), QStringLiteral("98765432000155"));
    // The live items add up to 0.1 + 0.2 = 0.3; with the deleted one the row would show 100.3.
    EntradaDto e1 = entrada(kDia, a, {item("p1", 1, 0.1), item("p2", 1, 0.2), item("p2", 1, 100, true)});
    EntradaDto e2 = entrada(kDia.addSecs(3600), b, {item("p1", 1, 5)});
    EntradaDto daNota = entrada(kDia, a, {item("p1", 1, 5)}, EnumTipoEntrada::notaFiscalCompra);
    repo.save(e1);
    repo.save(e2);
    repo.save(daNota);

    auto linhas = repo.getEntradasSimple(std::nullopt, std::nullopt, std::nullopt, EnumTipoEntrada::manual);
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].idEntrada, *e2.base.id) << "newest first";
    EXPECT_EQ(linhas[1].nomeFantasia, QStringLiteral("Serra Azul"));
    EXPECT_DOUBLE_EQ(linhas[1].valorTotal, 0.3) << "deleted items left out, rounded to the cent";

    // Both bounds are the exact instant of the first entry. It is found only if each bound is
    // inclusive, and the second entry, one hour later, stays out.
    EXPECT_EQ(repo.getEntradasSimple(kDia, kDia, std::nullopt, EnumTipoEntrada::manual).size(), 1u) << "inclusive bounds";
    EXPECT_EQ(repo.getEntradasSimple(std::nullopt, std::nullopt, *b.base.id, EnumTipoEntrada::manual).size(), 1u);
    // A range that starts one second after its end is refused with a message, not answered with an
    // empty list.
    EXPECT_EQ(falha([&] { repo.getEntradasSimple(kDia.addSecs(1), kDia, std::nullopt, EnumTipoEntrada::manual); }),
              QStringLiteral("Data inicial deve ser menor ou igual a data final."));

    // Deletes both suppliers after the entries were saved; the rows must keep showing, since the
    // entries themselves are still live.
    db().execute(QStringLiteral("UPDATE fornecedor SET data_hora_deletado = '2026-02-01T00:00:00.000'"));
    EXPECT_EQ(repo.getEntradasSimple(std::nullopt, std::nullopt, std::nullopt, EnumTipoEntrada::manual).size(), 2u)
        << "a deleted supplier does not hide its entries";
}

// Many entries over many products: the references load in bounded IN lists.
TEST_F(EntradaRepositoryTest, TenThousandEntriesOverFiftyThousandProductsLoad)
{
    const FornecedorDto f = fornecedor(QStringLiteral("Serra Azul"), QStringLiteral("12345678000199"));
    // The sizes belong together: 10,000 entries of 5 items use each of the 50,000 products exactly
    // once, which the final count relies on.
    constexpr int kProdutos = 50000;
    constexpr int kEntradas = 10000;
    // The catalogue's duplicate checks scan the table on every insert; the load is what is tested.
    db().execute(QStringLiteral("DROP TRIGGER produto_insert_validate"));
    db().execute(QStringLiteral("DROP TRIGGER produto_codigo_duplicado_insert_validate"));
    {
        // A single transaction covers all 110,000 inserts, and the rows are kept only because of
        // the commit after the loops.
        Transaction txn(db());
        // Codes start at 3 because SetUp already gave 1 and 2 to p1 and p2.
        for (int i = 0; i < kProdutos; ++i) produto(QStringLiteral("q%1").arg(i), QStringLiteral("Produto %1").arg(i), i + 3, &txn);
        for (int e = 0; e < kEntradas; ++e) {
            const QString id = QStringLiteral("e%1").arg(e);
            // Each entry is one second later than the one before, so no two share a date and the
            // order of the load is fully determined.
            txn.db().execute(QStringLiteral("INSERT INTO entrada (id_entrada, data_hora_criado, id_fornecedor, tipo_entrada, data_hora) "
                                            "VALUES (?, '2026-01-01T10:00:00.000', ?, 1, ?)"),
                             {id, *f.base.id, DbTime::toText(kDia.addSecs(e))});
            // Entry e takes products e*5 to e*5+4, so e1 holds q5 to q9. The creation times differ
            // by a millisecond, which gives the items of an entry a definite order.
            for (int k = 0; k < 5; ++k)
                txn.db().execute(QStringLiteral("INSERT INTO entrada_item (id_entrada_item, data_hora_criado, quantidade, preco_custo, "
                                                "preco_custo_total, id_produto, id_entrada) VALUES (?, ?, 1, 2, 2, ?, ?)"),
                                 {QStringLiteral("%1-%2").arg(id).arg(k), QStringLiteral("2026-01-01T10:00:00.00%1").arg(k),
                                  QStringLiteral("q%1").arg(e * 5 + k), id});
        }
        txn.commit();
    }
    const auto todas = repo.getAll();
    ASSERT_EQ(todas.size(), static_cast<size_t>(kEntradas));
    // Newest first puts e9999 at the front and e0 at the back.
    EXPECT_EQ(todas.front().base.id, QStringLiteral("e%1").arg(kEntradas - 1));
    // The last item of e0 is its fifth, k = 4, and so product q4. Reaching it shows that the
    // oldest entry also got its references.
    const EntradaItemDto& ultimo = todas.back().itens.back();
    ASSERT_TRUE(ultimo.produto);
    EXPECT_EQ(ultimo.produto->descricao, QStringLiteral("Produto 4"));
    // Counts items whose product came with a description. A batch of references that was skipped
    // would leave items without one and lower the total below 50,000.
    size_t comProduto = 0;
    for (const auto& e : todas)
        for (const auto& i : e.itens) comProduto += i.produto && i.produto->descricao ? 1 : 0;
    EXPECT_EQ(comProduto, static_cast<size_t>(kProdutos));
}

}  // namespace
