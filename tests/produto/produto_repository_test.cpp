/*
 * Exercises the local product repository against a real SQL database: products are saved, read,
 * updated and soft-deleted, and the results are checked through the repository and by direct SQL.
 * The tests share one fixture, which builds a minimal valid product, turns thrown application
 * exceptions into message strings, and changes the database where the repository offers no way in.
 * Much of what is checked comes from database triggers: stock, scale codes and uniqueness rules,
 * some of which are skipped while the centralised base is active. A test that switches that flag
 * on switches it back before relying on the normal rules. Record identity matters too, so several
 * tests check which nested objects are shared between reads.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/exceptions/shared_exceptions.h"

namespace {

// Supplies the repository and the helpers the tests are written with. The helpers go to the same
// database the repository is expected to use, so a row written here by SQL is visible to the next
// repository read.
class ProdutoRepositoryTest : public DbTest {
protected:
    ProdutoRepositoryLocal repo;

    // Looks the unit up by description instead of building one, because the product has to carry
    // the id of a row that exists. The tests rely on the UN and KG rows being there before they
    // start.
    ProdUnidadeDto unidade(const QString& descricao)
    {
        const auto rows =
            db().query(QStringLiteral("SELECT id_prod_unidade, numero_casas_decimais FROM prod_unidade WHERE descricao = ?"),
                       {descricao});
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function returning a record.
        EXPECT_EQ(rows.size(), 1u) << descricao.toStdString();
        ProdUnidadeDto u;
        u.base.id = rows.front().text(u"id_prod_unidade");
        u.descricao = descricao;
        u.numeroCasasDecimais = static_cast<int>(rows.front().integer(u"numero_casas_decimais"));
        return u;
    }

    // Builds the smallest product that passes validation: description, unit, group, subgroup and
    // origin. Nothing is written until the caller saves it. Products made here share one group and
    // subgroup, so tests that need another one overwrite the ids before saving.
    ProdutoDto produto(const QString& descricao, const QString& unidadeNome = QStringLiteral("UN"))
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        p.prodUnidade = unidade(unidadeNome);
        // Just the id is filled in; the descriptions come from the database on the read, which is
        // how the first test finds "Geral" in a record that never had it set.
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        p.prodSubgrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        // Origin is mandatory, and a null one is refused with its own message, so each product
        // starts with code 0.
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        return p;
    }

    static ProdPrecoPlataformaDto preco(EnumPlataformaVenda plataforma, double valor)
    {
        ProdPrecoPlataformaDto p;
        p.plataformaVenda = plataforma;
        p.precoVenda = valor;
        return p;
    }

    // Runs the action and returns the message of the AppException it throws, or a null QString
    // when it succeeds. Since QString() compares equal to that result, one comparison covers both
    // outcomes. Other exception types pass through and fail the test.
    template <typename Fn>
    static QString falha(Fn&& fn)
    {
        try {
            fn();
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    }

    // Reads the product back by id, so that checks see what was stored and not what the caller's
    // record holds. A missing product is reported as a failure and an empty record is returned,
    // which lets the test carry on. Pass true for deleted to see soft-deleted rows as well.
    ProdutoDto lido(const ProdutoDto& p, bool deleted = false)
    {
        auto r = repo.getById(p.base.id, deleted);
        EXPECT_TRUE(r.has_value());
        return r ? *r : ProdutoDto{};
    }

    // Reads a raw column, past the repository's conversions, so a NULL can be told from a zero.
    // The column name is pasted into the SQL because a placeholder can bind a value but not an
    // identifier; the id is bound.
    QVariant coluna(const QString& id, const QString& col)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM produto WHERE id_produto = ?").arg(col), {id});
    }

    // Flips the flag the triggers look at. It has no WHERE, so it covers the whole table, and it
    // stays as set until the next call.
    void ativarBase(bool ativa) { db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = ?"), {ativa ? 1 : 0}); }

    // Adds a stock movement by inserting an adjustment row; the triggers then carry the quantity
    // over to the product. This is how the tests change stock, because saving a product leaves it
    // alone. The id is random hex, so repeated calls do not collide.
    void ajuste(const QString& idProduto, double qtd)
    {
        db().execute(QStringLiteral("INSERT INTO prod_ajuste_estoque (id_prod_ajuste_estoque, id_produto, qtd_ajuste) "
                                    "VALUES (lower(hex(randomblob(8))), ?, ?)"),
                     {idProduto, qtd});
    }
};

// Fills in nearly every kind of field, saves once and compares the record read back, children and
// joined rows included. A second, bare product then checks that absent children come back empty
// and do not pick up the first product's rows.
TEST_F(ProdutoRepositoryTest, SavesAndReadsTheWholeRecordWithItsChildrenInOneQuery)
{
    // Precondition for the whole file: there is one base row and it is switched off, so the
    // trigger rules are in force when a test begins.
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM base_centralizada WHERE ativada = 0")).toInt(), 1);
    db().execute(QStringLiteral("INSERT INTO config_ponto_impressao (id_config_ponto_impressao, descricao, servidor, porta, "
                                "tamanho_bobina_impressora, aumentar_fonte_impressao, numero_colunas) "
                                "VALUES ('pi', 'Cozinha', '10.0.0.9', '9100', 58, 1, 32)"));
    ProdutoDto p = produto(QStringLiteral("Queijo"), QStringLiteral("KG"));
    p.precoCusto = 10;
    p.margem = 50;
    // The extra 0.004 is there to be lost: the price reads back as 15. That also agrees with the
    // other two figures, as a cost of 10 plus a margin of 50 percent gives 15.
    p.precoVenda = 15.004;
    p.qtdEstoqueMinimo = 2;
    p.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500"));
    p.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("99"));
    p.ncm = QStringLiteral("04069090");
    p.vendidoNoIFood = true;
    p.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("789")});
    p.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("790")});
    p.precosPlataforma.append(preco(EnumPlataformaVenda::iFood, 17.5));
    // The print point is linked by id alone. Its description, width and column count are checked
    // after the read and can only have come from the row inserted above.
    p.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
    p.pontoImpressao->base.id = QStringLiteral("pi");

    const QString id = repo.save(p);
    // Saving writes back into the caller's record: the id, the product number, and the ids of its
    // barcodes and prices. Later updates of the same object depend on this.
    EXPECT_EQ(p.base.id, id);
    EXPECT_EQ(p.codigoProduto, 1) << "the first product gets number 1";
    EXPECT_FALSE(p.base.isNew());
    EXPECT_TRUE(p.codigosBarras[0].base.id && p.precosPlataforma[0].base.id);

    const ProdutoDto r = lido(p);
    EXPECT_EQ(r.descricao, QStringLiteral("Queijo"));
    EXPECT_EQ(r.prodUnidade->descricao, QStringLiteral("KG"));
    EXPECT_EQ(r.prodUnidade->numeroCasasDecimais, 3);
    EXPECT_EQ(r.prodUnidade->pesadaNoCaixa, true);
    // The stock precision follows the unit: KG has three decimals, and the product reports three
    // without having been given a value.
    EXPECT_EQ(r.numeroCasasDecimaisEstoque, 3);
    EXPECT_EQ(r.prodGrupo->descricao, QStringLiteral("Geral"));
    EXPECT_EQ(r.prodSubgrupo->descricao, QStringLiteral("Geral"));
    EXPECT_EQ(r.prodSubgrupo->idProdGrupo, r.prodGrupo->base.id);
    EXPECT_DOUBLE_EQ(r.precoVenda, 15);
    EXPECT_DOUBLE_EQ(r.margem, 50);
    EXPECT_DOUBLE_EQ(r.qtdEstoque, 0);
    // Compares addresses, not contents. The tax codes are entries of a fixed list, and a read has
    // to point at the same entry that was assigned before the save.
    EXPECT_EQ(r.sitTribIcms, p.sitTribIcms) << "the list's own entry";
    EXPECT_EQ(r.sitTribPisCofins->codigo, QStringLiteral("99"));
    EXPECT_EQ(r.origemMercadoria->codigo, 0);
    EXPECT_EQ(r.ncm, QStringLiteral("04069090"));
    EXPECT_FALSE(r.prodMultissabor);
    ASSERT_EQ(r.codigosBarras.size(), 2);
    EXPECT_EQ(r.codigosBarras[0].codigoBarra, QStringLiteral("789"));
    EXPECT_EQ(r.codigosBarras[1].codigoBarra, QStringLiteral("790"));
    EXPECT_EQ(r.codigosBarras[0].base.id, p.codigosBarras[0].base.id);
    EXPECT_EQ(r.codigosBarras[0].idProduto, id);
    EXPECT_TRUE(r.codigosBarras[0].base.dataHoraCriado);
    EXPECT_FALSE(r.codigosBarras[0].base.dataHoraDeletado);
    ASSERT_EQ(r.precosPlataforma.size(), 1);
    EXPECT_EQ(r.precosPlataforma[0].plataformaVenda, EnumPlataformaVenda::iFood);
    EXPECT_DOUBLE_EQ(r.precoIFood(), 17.5);
    ASSERT_TRUE(r.pontoImpressao);
    EXPECT_EQ(r.pontoImpressao->descricao, QStringLiteral("Cozinha"));
    EXPECT_EQ(r.pontoImpressao->tamanhoBobinaImpressora, EnumTamanhoBobinaImpressora::bobina58MM);
    EXPECT_EQ(r.pontoImpressao->numeroColunas, 32);
    EXPECT_TRUE(r.pontoImpressao->aumentarFonteImpressao);

    ProdutoDto vazio = produto(QStringLiteral("Pão"));
    repo.save(vazio);
    // The left side of a join with no children must give empty lists and a null print point, not
    // one blank child.
    const ProdutoDto rv = lido(vazio);
    EXPECT_TRUE(rv.codigosBarras.isEmpty());
    EXPECT_TRUE(rv.precosPlataforma.isEmpty());
    EXPECT_FALSE(rv.pontoImpressao);
    EXPECT_EQ(repo.getAll().size(), 2u);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood WHERE id_entidade = ?"), {id}).toInt(), 1)
        << "a product sold on iFood is queued";
}

// The child lists travel as JSON text: what SQLite escapes there (quotes, backslashes, control
// characters) and what it keeps as UTF-8 (accents, symbols outside the BMP) read back as written.
TEST_F(ProdutoRepositoryTest, ChildTextsWithEscapesAndAccentsReadBackAsWritten)
{
    // Each text aims at a different risk in the JSON round trip: a quote, a backslash with a
    // slash, multi-byte characters, and control characters. One that was escaped but not unescaped
    // would come back longer than it went in.
    const QStringList codigos = {QStringLiteral("78\"9"), QStringLiteral("a\\b/c"), QString::fromUtf8("ção-€-\xF0\x9F\x98\x80"),
                                 QStringLiteral("tab\tfim\n")};
    ProdutoDto p = produto(QStringLiteral("Pão de queijo"));
    for (const QString& c : codigos) p.codigosBarras.append(ProdCodBarrasDto{c});
    repo.save(p);
    QStringList lidos;
    // The list belongs to a temporary record. Binding the loop to that member keeps the whole
    // record alive until the loop ends.
    for (const ProdCodBarrasDto& b : lido(p).codigosBarras) lidos << b.codigoBarra.value_or(QString());
    EXPECT_EQ(lidos, codigos);
}

// A whole catalogue scans the child tables, a filtered read looks its products' rows up: both
// fold the same live rows, in row order, into the products read and into no other.
TEST_F(ProdutoRepositoryTest, EveryReadFoldsTheSameChildrenInRowOrder)
{
    // Ids are kept in saving order, so 0, 1 and 2 below stand for products A, B and C.
    QStringList ids;
    for (const char* nome : {"A", "B", "C"}) {
        ProdutoDto p = produto(QString::fromUtf8(nome));
        repo.save(p);
        ids << *p.base.id;
    }
    // The child rows go in by plain SQL with the base active, the state in which trigger checks
    // are relaxed, and it is switched off again before the reads.
    ativarBase(true);
    // Rows of one product apart from each other, a deleted barcode and a deleted product's rows.
    const std::tuple<int, const char*, bool> codigos[] = {{0, "a1", false}, {1, "b1", false}, {1, "bx", true},
                                                          {0, "a2", false}, {2, "c1", false}};
    int n = 0;
    // Inside this loop produto is the index from the tuple and hides the fixture's method of that
    // name. The counter n is not reset before the prices, so the ids run cb1 to cb5 and then pp6
    // to pp8.
    for (const auto& [produto, codigo, deletado] : codigos)
        db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, data_hora_deletado, "
                                    "codigo_barra, id_produto) VALUES (?, '2026-01-02T10:00:00.000', ?, ?, ?)"),
                     {QStringLiteral("cb%1").arg(++n), deletado ? QVariant(QStringLiteral("2026-01-03T10:00:00.000")) : QVariant(),
                      QString::fromUtf8(codigo), ids[produto]});
    // Product index, platform number, deleted. A gets a deleted price for platform 0 and a live
    // one for platform 1; B gets a live one for platform 2; C gets none.
    const std::tuple<int, int, bool> precos[] = {{1, 2, false}, {0, 0, true}, {0, 1, false}};
    for (const auto& [produto, plataforma, deletado] : precos)
        db().execute(QStringLiteral("INSERT INTO prod_preco_plataforma (id_prod_preco_plataforma, data_hora_criado, "
                                    "data_hora_deletado, plataforma_venda, preco_venda, id_produto) "
                                    "VALUES (?, '2026-01-02T10:00:00.000', ?, ?, 9.5, ?)"),
                     {QStringLiteral("pp%1").arg(++n), deletado ? QVariant(QStringLiteral("2026-01-03T10:00:00.000")) : QVariant(),
                      plataforma, ids[produto]});
    // C is deleted last and its barcode c1 stays live. A read without deleted rows must therefore
    // drop c1 because its product is gone, not because of the barcode's own state.
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-01-04T10:00:00.000' WHERE id_produto = ?"), {ids[2]});
    ativarBase(false);

    // "A: a1 a2 | 1" per product: its barcodes, then its prices' platforms ("-" deleted).
    const auto resumo = [](const std::vector<ProdutoDto>& ps) {
        QStringList out;
        for (const ProdutoDto& p : ps) {
            QStringList filhos;
            for (const ProdCodBarrasDto& b : p.codigosBarras) {
                filhos << b.codigoBarra.value_or(QString());
                EXPECT_EQ(b.idProduto, p.base.id);
                EXPECT_EQ(b.base.dataHoraCriado, QDateTime(QDate(2026, 1, 2), QTime(10, 0)));
            }
            filhos << QStringLiteral("|");
            for (const ProdPrecoPlataformaDto& pp : p.precosPlataforma) {
                filhos << QString::number(int(pp.plataformaVenda)) + (pp.base.isDeleted() ? QStringLiteral("-") : QString());
                EXPECT_EQ(pp.idProduto, p.base.id);
                EXPECT_DOUBLE_EQ(pp.precoVenda, 9.5);
            }
            out << p.descricao.value_or(QString()) + QStringLiteral(": ") + filhos.join(u' ');
        }
        return out.join(QStringLiteral("; "));
    };
    // What a read of live rows must give. The barcode bx and A's platform 0 price are left out as
    // deleted, and C is left out with its barcode.
    const QString vivos = QStringLiteral("A: a1 a2 | 1; B: b1 | 2");
    QueryOptions comDeletados;
    comDeletados.deleted = true;
    QueryOptions filtrado;
    // The condition holds for each of the three products. It is there to send the read down the
    // filtered path while the expected result stays that of the full read.
    filtrado.where = QStringLiteral("produto.descricao <> ?");
    filtrado.whereArgs = {QStringLiteral("Z")};
    // One way of reading with the text it must produce. The read is held as a function so that it
    // runs inside the comparison loop, after the setup is complete.
    struct Case {
        const char* nome;
        std::function<std::vector<ProdutoDto>()> ler;
        QString esperado;
    };
    // With deleted rows included, A's price appears as "0-" and C returns, but bx is still
    // missing: deleted barcodes are not read in either mode. The invalid-NCM read returns A and B
    // because neither has an NCM code. The shared read hands out pointers, so its records are
    // copied into a plain vector for the summary.
    const Case cases[] = {
        {"whole catalogue", [&] { return repo.getAll(); }, vivos},
        {"whole catalogue with the deleted", [&] { return repo.getAll(comDeletados); },
         QStringLiteral("A: a1 a2 | 0- 1; B: b1 | 2; C: c1 |")},
        {"filtered", [&] { return repo.getAll(filtrado); }, vivos},
        {"a join of the caller's", [&] { return repo.getProdutosComNcmInvalido(); }, vivos},
        {"one by id", [&] { return std::vector<ProdutoDto>{*repo.getById(ids[0])}; }, QStringLiteral("A: a1 a2 | 1")},
        {"shared blocks",
         [&] {
             std::vector<ProdutoDto> out;
             for (const auto& p : repo.getFullCompartilhados()) out.push_back(*p);
             return out;
         },
         vivos},
    };
    for (const Case& c : cases) EXPECT_EQ(resumo(c.ler()), c.esperado) << c.nome;
}

// A read record's nested records and lists are its own: a copy of it sees a change through
// them, another record read with the same unit and group does not, and a part held alone
// outlives the record.
TEST_F(ProdutoRepositoryTest, ReadRecordsShareTheirPartsWithTheirCopiesOnly)
{
    for (const char* nome : {"A", "B"}) {
        ProdutoDto p = produto(QString::fromUtf8(nome));
        p.codigosBarras.append(ProdCodBarrasDto{QString::fromUtf8(nome) + QStringLiteral("1")});
        repo.save(p);
    }
    std::vector<ProdutoDto> lidos = repo.getAll();
    ASSERT_EQ(lidos.size(), 2u);
    ProdutoDto& a = lidos[0];
    const ProdutoDto& b = lidos[1];
    // Taken before the changes on purpose. Copying the record copies handles to the nested parts,
    // so what is altered through a afterwards shows up here as well.
    const ProdutoDto copia = a;

    a.prodUnidade->descricao = QStringLiteral("X");
    a.prodGrupo->descricao = QStringLiteral("X");
    a.prodSubgrupo->descricao = QStringLiteral("X");
    a.prodGrupo->prodSubgrupos.append(ProdSubgrupoDto{});
    // A has one barcode already, so the copy must end up with two, while the lists that started
    // empty must end up with one entry. An empty list has to be shared too, or the copy would miss
    // these first appends.
    a.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("A2")});
    a.precosPlataforma.append(ProdPrecoPlataformaDto{});
    a.ajustesEstoques.append(ProdAjusteEstoqueDto{});
    a.complementos.append(ProdComplementoDto{});
    EXPECT_EQ(copia.prodUnidade->descricao, QStringLiteral("X"));
    EXPECT_EQ(copia.prodGrupo->descricao, QStringLiteral("X"));
    EXPECT_EQ(copia.prodSubgrupo->descricao, QStringLiteral("X"));
    EXPECT_EQ(copia.prodGrupo->prodSubgrupos.size(), 1);
    EXPECT_EQ(copia.codigosBarras.size(), 2);
    EXPECT_EQ(copia.precosPlataforma.size(), 1);
    EXPECT_EQ(copia.ajustesEstoques.size(), 1);
    EXPECT_EQ(copia.complementos.size(), 1);

    // A and B were saved with the same unit, group and subgroup. Had the read given both one
    // object for these, B would now say "X".
    EXPECT_EQ(b.prodUnidade->descricao, QStringLiteral("UN"));
    EXPECT_EQ(b.prodGrupo->descricao, QStringLiteral("Geral"));
    EXPECT_EQ(b.prodSubgrupo->descricao, QStringLiteral("Geral"));
    EXPECT_TRUE(b.prodGrupo->prodSubgrupos.isEmpty());
    EXPECT_EQ(b.codigosBarras.size(), 1);
    EXPECT_TRUE(b.precosPlataforma.isEmpty());
    EXPECT_TRUE(b.ajustesEstoques.isEmpty());
    EXPECT_TRUE(b.complementos.isEmpty());

    // Both handles are taken while the record still exists. After the clear below, a and b refer
    // to destroyed elements and must not be used; the two handles keep their own parts alive.
    const std::shared_ptr<ProdSubgrupoDto> subgrupo = b.prodSubgrupo.ptr();
    const SharedList<ProdCodBarrasDto> codigos = b.codigosBarras;
    lidos.clear();
    EXPECT_EQ(subgrupo->descricao, QStringLiteral("Geral"));
    ASSERT_EQ(codigos.size(), 1);
    EXPECT_EQ(codigos[0].codigoBarra, QStringLiteral("B1"));
}

// The read-only catalogue read gives the values the mutable read gives, with one unit, group and
// subgroup record per id for all its products; the lists stay each product's own, and a part
// held alone outlives the read.
TEST_F(ProdutoRepositoryTest, TheReadOnlyCatalogueSharesOneRecordPerUnitGroupAndSubgroup)
{
    // The second group and subgroup have iFood ids, so the comparison covers those columns with
    // real values and not just with nulls.
    db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, descricao, id_prod_grupo_ifood) VALUES ('g', 'Bebidas', 'gi')"));
    db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, id_prod_grupo, descricao, id_prod_subgrupo_ifood) "
                                "VALUES ('s', 'g', 'Refrigerantes', 'si')"));
    // Units alternate while groups change halfway: A is UN and Geral, B is KG and Geral, C is UN
    // and Bebidas, D is KG and Bebidas. Sharing by unit can thus be told apart from sharing by
    // group.
    const std::pair<const char*, const char*> cadastro[] = {{"A", "UN"}, {"B", "KG"}, {"C", "UN"}, {"D", "KG"}};
    for (const auto& [nome, un] : cadastro) {
        ProdutoDto p = produto(QString::fromUtf8(nome), QString::fromUtf8(un));
        if (nome[0] >= 'C') {
            p.prodGrupo->base.id = QStringLiteral("g");
            p.prodSubgrupo->base.id = QStringLiteral("s");
        }
        p.qtdEstoque = 0;
        p.codigosBarras.append(ProdCodBarrasDto{QString::fromUtf8(nome) + QStringLiteral("1")});
        repo.save(p);
    }
    std::vector<std::shared_ptr<const ProdutoDto>> lidos = repo.getFullCompartilhados();
    const std::vector<ProdutoDto> proprios = repo.getAll();
    ASSERT_EQ(lidos.size(), 4u);
    ASSERT_EQ(proprios.size(), 4u);
    for (size_t i = 0; i < lidos.size(); ++i) {
        const ProdutoDto& a = *lidos[i];
        const ProdutoDto& b = proprios[i];
        const QString nome = a.descricao.value_or(QString());
        // The two lists are compared by position, so both reads have to return the products in the
        // same order. A mismatch stops the test here, since the remaining checks would be
        // comparing different products.
        ASSERT_EQ(a.base.id, b.base.id) << nome.toStdString();
        const ProdUnidadeDto &ua = *a.prodUnidade, &ub = *b.prodUnidade;
        // Tying the fields compares them as one tuple of references, with nothing copied.
        EXPECT_EQ(std::tie(ua.base.id, ua.descricao, ua.numeroCasasDecimais, ua.pesadaNoCaixa),
                  std::tie(ub.base.id, ub.descricao, ub.numeroCasasDecimais, ub.pesadaNoCaixa))
            << nome.toStdString();
        EXPECT_EQ(ua.base.dataHoraCriado, ub.base.dataHoraCriado);
        const ProdGrupoDto &ga = *a.prodGrupo, &gb = *b.prodGrupo;
        EXPECT_EQ(std::tie(ga.base.id, ga.descricao, ga.idProdGrupoIFood), std::tie(gb.base.id, gb.descricao, gb.idProdGrupoIFood))
            << nome.toStdString();
        EXPECT_TRUE(ga.prodSubgrupos.isEmpty());
        const ProdSubgrupoDto &sa = *a.prodSubgrupo, &sb = *b.prodSubgrupo;
        EXPECT_EQ(std::tie(sa.base.id, sa.descricao, sa.idProdGrupo, sa.idSubgrupoIFood),
                  std::tie(sb.base.id, sb.descricao, sb.idProdGrupo, sb.idSubgrupoIFood))
            << nome.toStdString();
        EXPECT_EQ(a.numeroCasasDecimaisEstoque, b.numeroCasasDecimaisEstoque);
        ASSERT_EQ(a.codigosBarras.size(), 1);
        EXPECT_EQ(a.codigosBarras[0].codigoBarra, nome + QStringLiteral("1"));
    }
    // The loop proves that the two reads agree, not that they are right. These checks pin a few
    // values to what was inserted.
    EXPECT_EQ(lidos[1]->prodUnidade->descricao, QStringLiteral("KG"));
    EXPECT_EQ(lidos[2]->prodGrupo->descricao, QStringLiteral("Bebidas"));
    EXPECT_EQ(lidos[2]->prodSubgrupo->idSubgrupoIFood, QStringLiteral("si"));

    // Same id, same record; another id, another record; never a list of another product.
    const auto& [a, b, c, d] = std::tie(*lidos[0], *lidos[1], *lidos[2], *lidos[3]);
    EXPECT_TRUE(a.prodUnidade.sameObject(c.prodUnidade));
    EXPECT_TRUE(b.prodUnidade.sameObject(d.prodUnidade));
    EXPECT_FALSE(a.prodUnidade.sameObject(b.prodUnidade));
    EXPECT_TRUE(a.prodGrupo.sameObject(b.prodGrupo));
    EXPECT_TRUE(c.prodGrupo.sameObject(d.prodGrupo));
    EXPECT_FALSE(a.prodGrupo.sameObject(c.prodGrupo));
    EXPECT_TRUE(c.prodSubgrupo.sameObject(d.prodSubgrupo));
    EXPECT_FALSE(a.prodSubgrupo.sameObject(c.prodSubgrupo));
    // The last three lists are empty in both products and must still be separate objects. Sharing
    // one empty list would let a later append on one product appear on the other.
    EXPECT_FALSE(a.codigosBarras.sameObject(c.codigosBarras));
    EXPECT_FALSE(a.precosPlataforma.sameObject(c.precosPlataforma));
    EXPECT_FALSE(a.ajustesEstoques.sameObject(c.ajustesEstoques));
    EXPECT_FALSE(a.complementos.sameObject(c.complementos));

    // A second read has records of its own.
    const auto outra = repo.getFullCompartilhados();
    EXPECT_FALSE(outra[0]->prodUnidade.sameObject(a.prodUnidade));

    // As with the mutable read, the parts are taken before the owners are released. The subgroup
    // is also shared with C, yet it must survive both records.
    const std::shared_ptr<ProdSubgrupoDto> subgrupo = d.prodSubgrupo.ptr();
    const SharedList<ProdCodBarrasDto> codigos = d.codigosBarras;
    lidos.clear();
    EXPECT_EQ(subgrupo->descricao, QStringLiteral("Refrigerantes"));
    ASSERT_EQ(codigos.size(), 1);
    EXPECT_EQ(codigos[0].codigoBarra, QStringLiteral("D1"));
}

// Follows two values the repository does not simply copy from the record: the product number,
// which also counts deleted products, and the stock, which a save ignores in both directions.
TEST_F(ProdutoRepositoryTest, NumbersCountDeletedProductsAndSavesNeverWriteTheStock)
{
    std::vector<ProdutoDto> ps;
    for (int i = 1; i <= 5; ++i) {
        ps.push_back(produto(QStringLiteral("P%1").arg(i)));
        ps.back().qtdEstoque = 99;  // ignored by every save
        repo.save(ps.back());
        EXPECT_EQ(ps.back().codigoProduto, i);
    }
    // The 99 never reached the table: the column is still NULL, not even zero, until the first
    // stock movement.
    EXPECT_TRUE(coluna(*ps[0].base.id, QStringLiteral("qtd_estoque")).isNull());
    // Deleting is an ordinary update with the deletion time set. The row stays, hidden from the
    // default read and visible when deleted rows are asked for.
    ps[4].base.dataHoraDeletado = QDateTime::currentDateTime();
    repo.update(ps[4]);
    EXPECT_FALSE(repo.getById(ps[4].base.id));
    EXPECT_TRUE(repo.getById(ps[4].base.id, true));
    // The deleted fifth product still holds number 5, so the next one is 6 and not 5.
    EXPECT_EQ(repo.getProximoCodigoProduto(), 6);

    ProdutoDto reusado = produto(QStringLiteral("P6"));
    // A number given by the caller is kept, not replaced, so it can collide. Here it meets the
    // deleted P5, which shows that deleting a product does not free its number.
    reusado.codigoProduto = 5;
    EXPECT_EQ(falha([&] { repo.save(reusado); }), QStringLiteral("Já existe um produto cadastrado com este código."));
    EXPECT_TRUE(reusado.base.isNew()) << "a failed insert leaves the record new";

    ajuste(*ps[0].base.id, 3);
    EXPECT_DOUBLE_EQ(lido(ps[0]).qtdEstoque, 3);
    // The record says 0 while the table says 3. The price change is written and the stale 0 is
    // not, so an old record in memory cannot undo a stock movement.
    ps[0].qtdEstoque = 0;
    ps[0].precoVenda = 4;
    repo.update(ps[0]);
    EXPECT_DOUBLE_EQ(lido(ps[0]).qtdEstoque, 3) << "an update keeps the stock the triggers gave";
}

// Description and unit together identify a product. The test shows what counts as a duplicate,
// that the rule is lifted while the base is active, and which later writes run into it again.
TEST_F(ProdutoRepositoryTest, ProductRulesOfTheTriggersAndTheirSkipWhileTheBaseIsActive)
{
    ProdutoDto a = produto(QStringLiteral("Arroz"));
    repo.save(a);
    const QString descricao = QStringLiteral("Já existe um produto cadastrado com esta descrição e unidade.");
    ProdutoDto b = produto(QStringLiteral("Arroz "));
    EXPECT_EQ(falha([&] { repo.save(b); }), descricao) << "compared trimmed";
    // The description repeats but the unit does not, so the pair is new and the save goes through.
    ProdutoDto kg = produto(QStringLiteral("Arroz"), QStringLiteral("KG"));
    EXPECT_EQ(falha([&] { repo.save(kg); }), QString()) << "another unit";

    // Rows shared by the centralised base may repeat a description and unit.
    ativarBase(true);
    ProdutoDto dup = produto(QStringLiteral("Arroz"));
    dup.codigoProdutoBalancaEtiquetadoraHabilitado = true;
    EXPECT_EQ(falha([&] { repo.save(dup); }), QString());
    EXPECT_FALSE(dup.codigoProdutoBalancaEtiquetadora) << "no scale code is generated while the base is active";
    // From here the guards apply again. The product just saved now repeats the description and
    // unit of the first one, a state that could not have been reached with the base off.
    ativarBase(false);

    // Stock moves on such a product; a save of it is still refused.
    ajuste(*dup.base.id, 2);
    ajuste(*a.base.id, 1);
    EXPECT_DOUBLE_EQ(coluna(*dup.base.id, QStringLiteral("qtd_estoque")).toDouble(), 2);
    EXPECT_EQ(falha([&] { repo.update(dup); }), descricao);
    // The same product, refused a full update just above, accepts a change of NCM alone. Such a
    // write needs a transaction from the caller and takes effect with the commit.
    EXPECT_EQ(falha([&] {
                  Transaction txn(db());
                  repo.updateNcm(dup, txn);
                  txn.commit();
              }),
              QString())
        << "a targeted write does not run the description guard";
}

// The trigger picks the code inside the database, so the repository has to read it back into the
// caller's record. Both saving and updating are covered.
TEST_F(ProdutoRepositoryTest, LabelScaleCodeGeneratedByTheTriggerComesBackToTheCaller)
{
    ProdutoDto p = produto(QStringLiteral("Presunto"), QStringLiteral("KG"));
    p.codigoProdutoBalancaEtiquetadoraHabilitado = true;
    repo.save(p);
    // No code was set, only the flag. The first one given out is 1.
    EXPECT_EQ(p.codigoProdutoBalancaEtiquetadora, 1);
    ProdutoDto q = produto(QStringLiteral("Mortadela"), QStringLiteral("KG"));
    q.codigoProdutoBalancaEtiquetadoraHabilitado = true;
    // A code typed in by the caller is checked against those in use and refused, not moved on to
    // the next free number.
    q.codigoProdutoBalancaEtiquetadora = 1;
    EXPECT_EQ(falha([&] { repo.save(q); }),
              QStringLiteral("Código do produto da balança etiquetadora já existe. Por favor, insira um código único."));
    // Saved first with the flag off and no code, so that the update afterwards is what triggers
    // the generation. With 1 taken by the first product, it gets 2.
    q.codigoProdutoBalancaEtiquetadora.reset();
    q.codigoProdutoBalancaEtiquetadoraHabilitado = false;
    repo.save(q);
    q.codigoProdutoBalancaEtiquetadoraHabilitado = true;
    repo.update(q);
    EXPECT_EQ(q.codigoProdutoBalancaEtiquetadora, 2) << "also on an update";
    EXPECT_EQ(repo.getCodigoProdutoBalancaEtiquetadoraById(*q.base.id), 2);
    // An unknown id gives an empty result, not an exception.
    EXPECT_FALSE(repo.getCodigoProdutoBalancaEtiquetadoraById(QStringLiteral("nenhum")));
}

// A product and its barcodes are written as one unit: a refused barcode undoes the product as
// well. The codes move between products during the test, so the order of the steps matters.
TEST_F(ProdutoRepositoryTest, BarcodesAreSavedWithTheProductAndOneActiveCodeBelongsToOneProduct)
{
    const QString mensagem = QStringLiteral("O código de barras já está cadastrado em outro produto.");
    ProdutoDto a = produto(QStringLiteral("A"));
    a.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("111")});
    a.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("222")});
    repo.save(a);

    // The codes to save on a new product and the message expected, where an empty one means
    // success.
    struct Case {
        const char* nome;
        QStringList codigos;
        QString esperado;
    };
    // The first case clashes with a row already stored, the second with a row of the same save. In
    // the third the blank counts, so "111 " and "111" are different codes, unlike descriptions,
    // which are compared trimmed.
    const Case cases[] = {
        {"code of another product", {QStringLiteral("111")}, mensagem},
        {"the same code twice in one list", {QStringLiteral("333"), QStringLiteral("333")}, mensagem},
        {"a trailing blank makes another code", {QStringLiteral("111 ")}, QString()},
    };
    int n = 0;
    for (const auto& c : cases) {
        ProdutoDto p = produto(QStringLiteral("B%1").arg(++n));
        for (const QString& codigo : c.codigos) p.codigosBarras.append(ProdCodBarrasDto{codigo});
        EXPECT_EQ(falha([&] { repo.save(p); }), c.esperado) << c.nome;
        if (!c.esperado.isEmpty()) {
            // The rollback has to reach the record in memory too. An id or number left behind
            // would make the next save treat the product as already stored.
            EXPECT_TRUE(p.base.isNew()) << c.nome;
            EXPECT_FALSE(p.codigoProduto) << c.nome << ": the number goes back with the rollback";
            EXPECT_TRUE(p.codigosBarras[0].base.isNew()) << c.nome;
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE descricao = ?"), {*p.descricao}).toInt(), 0)
                << c.nome << ": the product goes with its barcodes";
        }
    }

    // Removing a barcode in the record soft-deletes it; it is never read again, not even with
    // the deleted rows, and its code is free for another product.
    a.codigosBarras[0].base.dataHoraDeletado = QDateTime::currentDateTime();
    repo.update(a);
    for (bool deleted : {false, true}) {
        const ProdutoDto r = lido(a, deleted);
        ASSERT_EQ(r.codigosBarras.size(), 1);
        EXPECT_EQ(r.codigosBarras[0].codigoBarra, QStringLiteral("222"));
    }
    ProdutoDto c = produto(QStringLiteral("C"));
    // Code 111 passes from A to C. The retry at the end of the test relies on C holding it.
    c.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("111")});
    EXPECT_EQ(falha([&] { repo.save(c); }), QString());

    ativarBase(true);
    ProdutoDto d = produto(QStringLiteral("D"));
    // A still has 222 live, so this save would be refused with the base off.
    d.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("222")});
    EXPECT_EQ(falha([&] { repo.save(d); }), QString()) << "accepted while the base is active";
    ativarBase(false);

    // A failed save can be retried as it is once the fault is gone.
    ProdutoDto e = produto(QStringLiteral("E"));
    e.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("999")});
    e.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("111")});
    EXPECT_EQ(falha([&] { repo.save(e); }), mensagem);
    e.codigosBarras[1].codigoBarra = QStringLiteral("998");
    EXPECT_EQ(falha([&] { repo.save(e); }), QString());
    EXPECT_EQ(lido(e).codigosBarras.size(), 2);
}

// A price row is live only while its platform's flag is on in the product. The repository enforces
// this on each write, whatever the record's price list says.
TEST_F(ProdutoRepositoryTest, APlatformSwitchedOffLeavesItsPriceDeleted)
{
    ProdutoDto p = produto(QStringLiteral("Pizza"));
    p.vendidoNoIFood = true;
    p.vendidoNoCatalogo = true;
    p.exibidoNoMenuDigital = true;
    p.precosPlataforma.append(preco(EnumPlataformaVenda::iFood, 30));
    p.precosPlataforma.append(preco(EnumPlataformaVenda::catalogoOnline, 28));
    p.precosPlataforma.append(preco(EnumPlataformaVenda::menuDigital, 29));
    repo.save(p);
    // Updating at once with the same object checks that the prices are recognised by the ids the
    // save gave them. Inserting them again would break the rule of one live price per platform.
    repo.update(p);
    EXPECT_EQ(lido(p).precosPlataforma.size(), 3) << "with every flag on nothing is deleted";

    // The record still holds the live iFood row while its flag goes off.
    p.vendidoNoIFood = false;
    repo.update(p);
    const ProdutoDto r = lido(p);
    ASSERT_EQ(r.precosPlataforma.size(), 2);
    // Without a live iFood price the normal sale price is returned. The former 30 must not show
    // through.
    EXPECT_DOUBLE_EQ(r.precoIFood(), r.precoVenda);
    const ProdutoDto comDeletados = lido(p, true);
    ASSERT_EQ(comDeletados.precosPlataforma.size(), 3) << "a deleted price is read with the deleted rows";
    // Exactly one of the three is marked deleted; switching iFood off leaves the catalogue and
    // menu prices live.
    for (const auto& pp : comDeletados.precosPlataforma)
        EXPECT_EQ(pp.base.isDeleted(), pp.plataformaVenda == EnumPlataformaVenda::iFood);

    // A price for a platform not offered is never written live.
    ProdutoDto q = produto(QStringLiteral("Calzone"));
    // The catalogue flag was never switched on for this product, so its price of 20 is dropped
    // without an error.
    q.precosPlataforma.append(preco(EnumPlataformaVenda::catalogoOnline, 20));
    repo.save(q);
    EXPECT_TRUE(lido(q).precosPlataforma.isEmpty());

    // One live price per product and platform.
    ProdutoDto s = produto(QStringLiteral("Esfiha"));
    s.vendidoNoCatalogo = true;
    s.precosPlataforma.append(preco(EnumPlataformaVenda::catalogoOnline, 5));
    // The flag is on here, so neither price is dropped and the second one meets the first. The
    // refusal comes from having two rows for one platform.
    s.precosPlataforma.append(preco(EnumPlataformaVenda::catalogoOnline, 6));
    EXPECT_EQ(falha([&] { repo.save(s); }), QStringLiteral("Esse produto já possui um preço diferente para essa plataforma."));
}

// Spoils one field of a valid product at a time and expects the matching message. The row count at
// the end shows that no refused product left anything behind.
TEST_F(ProdutoRepositoryTest, ValidationMessagesComeBeforeAnyWrite)
{
    // The change is applied to a product that would otherwise be accepted, so the message can be
    // traced to that field alone.
    struct Case {
        const char* nome;
        std::function<void(ProdutoDto&)> mudar;
        QString esperado;
    };
    const Case cases[] = {
        {"blank description", [](ProdutoDto& p) { p.descricao = QStringLiteral("  "); },
         QStringLiteral("Informe uma descrição para o produto.")},
        {"no description", [](ProdutoDto& p) { p.descricao.reset(); }, QStringLiteral("Informe uma descrição para o produto.")},
        {"negative cost", [](ProdutoDto& p) { p.precoCusto = -0.01; },
         QStringLiteral("Informe um preço de custo maior ou igual a zero para o produto.")},
        {"negative other costs", [](ProdutoDto& p) { p.outrosCustos = -1; },
         QStringLiteral("Informe outros custos maior ou igual a zero para o produto.")},
        {"negative price", [](ProdutoDto& p) { p.precoVenda = -1; },
         QStringLiteral("Informe um preço de venda maior ou igual a zero para o produto.")},
        {"no origin", [](ProdutoDto& p) { p.origemMercadoria = nullptr; },
         QStringLiteral("Informe a origem da mercadoria para o produto.")},
        {"multi-flavour without settings", [](ProdutoDto& p) { p.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor; },
         QStringLiteral("Multissabor não informado.")},
        {"flavour limit 1",
         [](ProdutoDto& p) {
             p.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
             p.prodMultissabor = std::make_shared<ProdMultissaborDto>();
             p.prodMultissabor->limiteSabores = 1;
         },
         QStringLiteral("O limite de sabores deve ser de pelo menos 2.")},
    };
    for (const auto& c : cases) {
        // The case name doubles as the description, which keeps the products distinct; the two
        // description cases overwrite it.
        ProdutoDto p = produto(QString::fromUtf8(c.nome));
        c.mudar(p);
        EXPECT_EQ(falha([&] { repo.save(p); }), c.esperado) << c.nome;
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto")).toInt(), 0);

    // The accepted side of the flavour limit: 2 is the lowest value allowed, and having no limit
    // is allowed too and reads back as absent, not as 0. The products are named "Pizza 2" and
    // "Pizza 0" so that they do not clash.
    for (const std::optional<int> limite : {std::optional<int>(2), std::optional<int>()}) {
        ProdutoDto p = produto(QStringLiteral("Pizza %1").arg(limite.value_or(0)));
        p.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
        p.prodMultissabor = std::make_shared<ProdMultissaborDto>();
        p.prodMultissabor->limiteSabores = limite;
        p.prodMultissabor->formaCalculoMultissabor = EnumFormaCalculoMultissabor::maiorPreco;
        repo.save(p);
        const ProdutoDto r = lido(p);
        ASSERT_TRUE(r.prodMultissabor);
        EXPECT_EQ(r.prodMultissabor->limiteSabores, limite);
        EXPECT_EQ(r.prodMultissabor->formaCalculoMultissabor, EnumFormaCalculoMultissabor::maiorPreco);
        EXPECT_EQ(r.prodMultissabor->idProduto, p.base.id);
    }
}

// A stored code that matches no known entry has to stop the read with a message. Replacing it
// silently with a default would give the product a wrong tax code or price.
TEST_F(ProdutoRepositoryTest, ARowWithAnUnknownCodeFailsTheRead)
{
    ProdutoDto p = produto(QStringLiteral("X"));
    p.vendidoNoCatalogo = true;
    // The product needs a live price, or the platform case would have no row to spoil.
    p.precosPlataforma.append(preco(EnumPlataformaVenda::catalogoOnline, 1));
    repo.save(p);
    struct Case {
        const char* nome;
        QString sql;
        QString esperado;
    };
    // The statements need no WHERE because the tables hold one product and one price. Platform 3
    // lies just past the values 0 to 2 used elsewhere in these tests.
    const Case cases[] = {
        {"origin", QStringLiteral("UPDATE produto SET origem_mercadoria = 9"),
         QStringLiteral("Nenhuma origem da mercadoria encontrada com o código 9.")},
        {"ICMS", QStringLiteral("UPDATE produto SET cst_icms = '101'"), QStringLiteral("Situação tributária de ICMS não encontrada")},
        {"PIS/COFINS", QStringLiteral("UPDATE produto SET cst_pis_cofins = '98'"),
         QStringLiteral("Situação tributária não encontrada")},
        {"platform", QStringLiteral("UPDATE prod_preco_plataforma SET plataforma_venda = 3"),
         QStringLiteral("Erro ao converter valores.")},
        {"pricing mode", QStringLiteral("UPDATE produto SET tipo_produto_composicao = 2, forma_calculo_multissabor = 7"),
         QStringLiteral("Erro ao converter valores.")},
    };
    for (const auto& c : cases) {
        // Each case spoils the row inside its own transaction and never commits, so the next case
        // starts from the valid row again.
        Transaction txn(db());
        txn.db().execute(c.sql);
        QueryOptions o;
        // The read has to join the transaction to see the change that is still uncommitted.
        o.txn = &txn;
        EXPECT_EQ(falha([&] { repo.getAll(o); }), c.esperado) << c.nome;
    }  // rolled back
    // Proves that the rollbacks worked: one leftover bad code would make this read throw.
    EXPECT_EQ(repo.getAll().size(), 1u);
}

// Walks through the queries and the narrow writes on three products. A has a minimum of 5 and no
// stock, C a minimum of 1 and a stock of 3, and B sets no minimum.
TEST_F(ProdutoRepositoryTest, LookupsAndTargetedWrites)
{
    ProdutoDto a = produto(QStringLiteral("A"));
    a.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("111")});
    a.qtdEstoqueMinimo = 5;
    a.ncm = QStringLiteral("11111111");
    repo.save(a);
    ProdutoDto b = produto(QStringLiteral("B"));
    b.codigosBarras.append(ProdCodBarrasDto{QStringLiteral("222")});
    b.ncm = QStringLiteral("22222222");
    repo.save(b);
    ProdutoDto c = produto(QStringLiteral("C"));
    c.qtdEstoqueMinimo = 1;
    repo.save(c);
    ajuste(*c.base.id, 3);

    auto descricoes = [](const std::vector<ProdutoDto>& ps) {
        QStringList out;
        for (const auto& p : ps) out << p.descricao.value_or(QString());
        return out;
    };
    EXPECT_EQ(descricoes(repo.getByFilters()), (QStringList{"A", "B", "C"}));
    // The flag keeps products short of stock. A has 0 against 5 and stays; C has 3 against 1 and
    // drops out.
    EXPECT_EQ(descricoes(repo.getByFilters(std::nullopt, true)), QStringList{"A"});
    EXPECT_EQ(descricoes(repo.getByFilters(QStringLiteral("222"))), QStringList{"B"});
    // Both filters must hold together. B has the barcode but is not short of stock, so nothing is
    // left.
    EXPECT_EQ(descricoes(repo.getByFilters(QStringLiteral("222"), true)), QStringList());
    EXPECT_EQ(descricoes(repo.getByFilters(QStringLiteral("111"), true)), QStringList{"A"});
    QStringList porCodigos =
        descricoes(repo.getByListCodigoBarras({QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("9")}));
    // The order of this lookup is not part of what is checked, so the names are sorted first. The
    // unknown code "9" is ignored, and an empty list of codes gives an empty result.
    porCodigos.sort();
    EXPECT_EQ(porCodigos, (QStringList{"A", "B"}));
    EXPECT_TRUE(repo.getByListCodigoBarras({}).empty());
    // The first argument is the subgroup and the second the barcode; each is tested without the
    // other.
    EXPECT_TRUE(repo.existsProdutoAtivo(std::nullopt, QStringLiteral("111")));
    EXPECT_FALSE(repo.existsProdutoAtivo(std::nullopt, QStringLiteral("333")));
    EXPECT_TRUE(repo.existsProdutoAtivo(a.prodSubgrupo->base.id));
    EXPECT_FALSE(repo.existsProdutoAtivo(QStringLiteral("outro")));

    // NCM: the products whose code is not an active row of the NCM table, none included.
    db().execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao) "
                                "VALUES ('n1', 'SP', '11111111', '0'), ('n2', 'SP', '22222222', '0')"));
    db().execute(QStringLiteral("UPDATE ncm_config SET data_hora_deletado = '2026-01-01' WHERE id_ncm_config = 'n2'"));
    EXPECT_EQ(descricoes(repo.getProdutosComNcmInvalido()), (QStringList{"B", "C"}));

    {
        Transaction txn(db());
        ProdutoDto novo = produto(QStringLiteral("N"));
        // A product that was never saved has no row to change, and it is refused with a message of
        // its own.
        EXPECT_EQ(falha([&] { repo.updateNcm(novo, txn); }), QStringLiteral("É necessário salvar o produto primeiro."));
        EXPECT_EQ(falha([&] { repo.updateCest(novo, txn); }), QStringLiteral("É necessário salvar o produto primeiro."));
        // With an id and a creation time the record passes for a saved one. The update then runs
        // and matches no row, which is reported as an error and not passed over.
        novo.base.id = QStringLiteral("nao-existe");
        novo.base.dataHoraCriado = QDateTime::currentDateTime();
        EXPECT_EQ(falha([&] { repo.updateNcm(novo, txn); }), QStringLiteral("Nenhum registro atualizado."));
        b.ncm = QStringLiteral("11111111");
        b.cest = QStringLiteral("0300100");
        repo.updateNcm(b, txn);
        repo.updateCest(b, txn);
        // The values are the product id, cost, sale price and margin: 7 plus 100 percent is 14.
        // The refused calls above do not spoil the transaction, and the commit keeps the three
        // valid writes.
        repo.salvarGerenciaCusto({{*c.base.id, 7, 14, 100}}, txn);
        txn.commit();
    }
    EXPECT_EQ(lido(b).cest, QStringLiteral("0300100"));
    // B now has the code that is still active, so C alone remains.
    EXPECT_EQ(descricoes(repo.getProdutosComNcmInvalido()), QStringList{"C"});
    const ProdutoDto rc = lido(c);
    EXPECT_DOUBLE_EQ(rc.precoCusto, 7);
    EXPECT_DOUBLE_EQ(rc.precoVenda, 14);
    EXPECT_DOUBLE_EQ(rc.margem, 100);
    // The cost write changes three columns and leaves the stock of 3 from the adjustment as it
    // was.
    EXPECT_DOUBLE_EQ(rc.qtdEstoque, 3);

    // Barcodes linked and unlinked on their own.
    {
        Transaction txn(db());
        ProdCodBarrasDto novo{QStringLiteral("333")};
        // With no product record around it, the barcode must be told which product it belongs to.
        novo.idProduto = c.base.id;
        repo.salvarCodigoBarras(novo, txn);
        repo.deletarCodigosBarras({lido(a).codigosBarras[0]}, txn);
        txn.commit();
    }
    EXPECT_EQ(descricoes(repo.getByFilters(QStringLiteral("333"))), QStringList{"C"});
    EXPECT_TRUE(repo.getByFilters(QStringLiteral("111")).empty());

    // iFood ids.
    a.idProdutoIFood = QStringLiteral("if-a");
    repo.updateIdIFood(a);
    ProdutoDto fantasma = produto(QStringLiteral("F"));
    fantasma.base.id = QStringLiteral("nao-existe");
    EXPECT_EQ(falha([&] { repo.updateIdIFood(fantasma); }), QStringLiteral("Nenhum registro atualizado."));
    b.idProdutoIFood = QStringLiteral("if-b");
    repo.updateIdIFood(b);
    // Clears the iFood id of the listed products and no others: A loses its id and B keeps it
    // until the call that clears the whole table.
    repo.removerTodosIdPizzaIFood(QStringList{*a.base.id});
    EXPECT_FALSE(lido(a).idProdutoIFood);
    EXPECT_EQ(lido(b).idProdutoIFood, QStringLiteral("if-b"));
    repo.removerTodosIdIFood();
    EXPECT_FALSE(lido(b).idProdutoIFood);
}

// Covers the link between products and print points, then the rebuilding of the iFood queue, where
// multi-flavour products are represented by their subgroup.
TEST_F(ProdutoRepositoryTest, PrintPointsAndTheIFoodQueue)
{
    db().execute(QStringLiteral("INSERT INTO config_ponto_impressao (id_config_ponto_impressao, descricao, servidor, porta, "
                                "tamanho_bobina_impressora, aumentar_fonte_impressao, numero_colunas) VALUES "
                                "('p1', 'Cozinha', 'h', '9100', 80, 0, 48), ('p2', 'Bar', 'h', '9100', 77, 0, 48)"));
    // Saves a product with the given print point, or with none when the id is empty, and returns
    // it with the id that the save filled in.
    const auto comPonto = [&](const QString& descricao, const QString& ponto) {
        ProdutoDto p = produto(descricao);
        if (!ponto.isEmpty()) {
            p.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
            p.pontoImpressao->base.id = ponto;
        }
        repo.save(p);
        return p;
    };
    comPonto(QStringLiteral("A"), QStringLiteral("p1"));
    const ProdutoDto b = comPonto(QStringLiteral("B"), QStringLiteral("p2"));
    comPonto(QStringLiteral("C"), QString());
    const auto descricoes = [](const std::vector<ProdutoDto>& ps) {
        QStringList out;
        for (const auto& p : ps) out << p.descricao.value_or(QString());
        return out;
    };
    EXPECT_EQ(descricoes(repo.getProdutosByIdPontoImpressao(QStringLiteral("p1"))), QStringList{"A"});
    // Means products tied to a different point. C has no point at all, so it is not listed.
    EXPECT_EQ(descricoes(repo.produtosConfiguradosEmOutroPontoImpressao(QStringLiteral("p1"))), QStringList{"B"});
    EXPECT_EQ(lido(b).pontoImpressao->tamanhoBobinaImpressora, EnumTamanhoBobinaImpressora::bobina80MM) << "an unknown width reads as 80 mm";

    // The queue gets each iFood product once and each multi-flavour subgroup once.
    ProdutoDto i1 = produto(QStringLiteral("I1"));
    i1.vendidoNoIFood = true;
    repo.save(i1);
    for (const char* nome : {"M1", "M2"}) {
        ProdutoDto m = produto(QString::fromUtf8(nome));
        m.vendidoNoIFood = true;
        m.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
        m.prodMultissabor = std::make_shared<ProdMultissaborDto>();
        repo.save(m);
    }
    EXPECT_EQ(descricoes(repo.getProdutosVendidoNoIFood()), (QStringList{"I1", "M1", "M2"}));
    // Saving the products had already queued them. The table is emptied so that what is found
    // afterwards comes from the reload.
    db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    repo.recarregarProdutosParaSincronizacaoIFood();
    // Called twice on purpose: a second reload must not add the same entries again.
    repo.recarregarProdutosParaSincronizacaoIFood();
    QStringList fila;
    for (const Row& r : db().query(QStringLiteral("SELECT nome_entidade, id_entidade FROM sincronizacao_ifood "
                                                  "ORDER BY id_sincronizacao_ifood")))
        fila << r.text(u"nome_entidade") + u':' + r.text(u"id_entidade");
    // Three products give two entries: I1 under its own id, then the subgroup standing for M1 and
    // M2. I1's subgroup id can be used here because the fixture gives the three products the same
    // one.
    EXPECT_EQ(fila, (QStringList{QStringLiteral("produto:") + *i1.base.id,
                                 QStringLiteral("prod_subgrupo:") + *i1.prodSubgrupo->base.id}));
}

}  // namespace
