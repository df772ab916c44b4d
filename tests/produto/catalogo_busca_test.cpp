/*
 * Checks the catalogue's search and sort rules on in-memory lists, then the saving of groups and
 * subgroups against a database. The first three tests give the controllers null services, because
 * where and sort work only on the vector passed in. The last two build on CatalogoDbTest, where a
 * call goes from controller to service to local repository and some refusals come from the
 * database itself. Those tests run as one sequence: later expectations depend on the rows and
 * in-memory groups that earlier saves and removals left behind.
 */
#include <gtest/gtest.h>

#include "aguardar.h"
#include "db_test.h"
#include "modules/produto/controllers/catalogo_cadastro_controllers.h"
#include "modules/produto/controllers/catalogo_list_controllers.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"

namespace {

// The description doubles as the id, so groups with different names also have different ids.
// Subgroups get a description and nothing else.
ProdGrupoDto grupoCom(const QString& descricao, const QStringList& subgrupos)
{
    ProdGrupoDto g;
    g.base.id = descricao;
    g.descricao = descricao;
    for (const QString& s : subgrupos) {
        ProdSubgrupoDto sub;
        sub.descricao = s;
        g.prodSubgrupos.append(sub);
    }
    return g;
}

QStringList nomes(const std::vector<ProdGrupoDto>& gs)
{
    QStringList out;
    for (const auto& g : gs) out << g.descricao.value_or(QStringLiteral("<none>"));
    return out;
}

}  // namespace

TEST(CatalogoBuscaTest, GruposPorPalavraESubgrupoInteiro)
{
    ProdGrupoController c(nullptr, nullptr);
    const std::vector<ProdGrupoDto> grupos{grupoCom(QStringLiteral("Bebidas"), {QStringLiteral("Sucos")}),
                                           grupoCom(QStringLiteral("Geral"), {QStringLiteral("Bebidas")}),
                                           grupoCom(QStringLiteral("Frios"), {QStringLiteral("Sucos naturais")}),
                                           grupoCom(QStringLiteral("Águas minerais"), {QStringLiteral("Sucos")})};
    struct Caso {
        QString texto;
        QStringList esperados;
    };
    // A word matches as a part of the group's description or as the whole name of a subgroup.
    // "Bebidas" therefore finds "Geral" through its subgroup, while "beb" does not, and "naturais"
    // finds nothing because it is only part of "Sucos naturais". In "águas sucos" the first word
    // matches the description and the second the subgroup. Blank text keeps every group in input
    // order.
    for (const Caso& k : {Caso{QStringLiteral("beb"), {QStringLiteral("Bebidas")}},
                          Caso{QStringLiteral("Bebidas"), {QStringLiteral("Bebidas"), QStringLiteral("Geral")}},
                          Caso{QStringLiteral("naturais"), {}},
                          Caso{QStringLiteral("agua"), {QStringLiteral("Águas minerais")}},
                          Caso{QStringLiteral("água"), {QStringLiteral("Águas minerais")}},
                          Caso{QStringLiteral("águas sucos"), {QStringLiteral("Águas minerais")}},
                          Caso{QStringLiteral("  "), {QStringLiteral("Bebidas"), QStringLiteral("Geral"), QStringLiteral("Frios"),
                                                       QStringLiteral("Águas minerais")}}})
        EXPECT_EQ(nomes(c.where(grupos, k.texto)), k.esperados) << k.texto.toStdString();

    // Plain code-point order, the missing name first.
    std::vector<ProdGrupoDto> ordem{grupoCom(QStringLiteral("Água"), {}), grupoCom(QStringLiteral("Zebra"), {}),
                                    grupoCom(QStringLiteral("bebidas"), {}), grupoCom(QStringLiteral("Sucos"), {}), ProdGrupoDto{}};
    // Sorts in place. By code point S (U+0053) precedes Z (U+005A), then lower-case b (U+0062),
    // then Á (U+00C1), so the accented name ends up last.
    c.sort(ordem);
    EXPECT_EQ(nomes(ordem), (QStringList{QStringLiteral("<none>"), QStringLiteral("Sucos"), QStringLiteral("Zebra"),
                                         QStringLiteral("bebidas"), QStringLiteral("Água")}));
}

TEST(CatalogoBuscaTest, UnidadesESubgrupos)
{
    ProdUnidadeController u(nullptr, nullptr);
    auto unidade = [](const QString& d, int casas) {
        ProdUnidadeDto x;
        x.descricao = d;
        x.numeroCasasDecimais = casas;
        return x;
    };
    std::vector<ProdUnidadeDto> us{unidade(QStringLiteral("kg"), 3), unidade(QStringLiteral("UN"), 0),
                                   unidade(QStringLiteral("LT"), 3), unidade(QStringLiteral("CX3"), 0)};
    // The number of decimal places is searched along with the name: "kg" and "LT" match through
    // their 3 places, "CX3" through its name, and "UN" with 0 places stays out.
    EXPECT_EQ(u.where(us, QStringLiteral("3")).size(), 3u);
    EXPECT_EQ(u.where(us, QStringLiteral("KG")).size(), 1u);
    u.sort(us);
    EXPECT_EQ(us.front().descricao, QStringLiteral("CX3"));
    EXPECT_EQ(us.back().descricao, QStringLiteral("kg"));  // upper case sorts first

    ProdSubgrupoController s(nullptr, ProdGrupoDto{});
    // The helper group exists only to supply its one subgroup. The vector holds its own element,
    // so the temporary may end with this statement.
    std::vector<ProdSubgrupoDto> subs{grupoCom(QString(), {QStringLiteral("Sucos naturais")}).prodSubgrupos.front()};
    EXPECT_EQ(s.where(subs, QStringLiteral("natu")).size(), 1u);
    // Here a part of the subgroup's name is enough, unlike in the group search, but every word has
    // to be found: "frios" alone rules out the next case.
    EXPECT_EQ(s.where(subs, QStringLiteral("sucos natu")).size(), 1u);
    EXPECT_EQ(s.where(subs, QStringLiteral("sucos frios")).size(), 0u);
}

// Products, unlike groups, ignore case and accents in their order.
TEST(CatalogoBuscaTest, ProdutosOrdenadosSemCaixaNemAcento)
{
    ProdutoBuscaController c(nullptr, nullptr);
    std::vector<ProdutoDto> ps;
    for (const char* d : {"Zebra", "banana", "água", "Banana", "Abacate"}) {
        ProdutoDto p;
        // The narrow literals hold UTF-8, and "água" needs decoding as such for the accent to be
        // compared as a letter.
        p.descricao = QString::fromUtf8(d);
        ps.push_back(p);
    }
    // "banana" and "Banana" are equal once case is ignored, and the expected list leaves them in
    // the order they came in.
    c.sort(ps);
    QStringList ordem;
    for (const auto& p : ps) ordem << *p.descricao;
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("Abacate"), QStringLiteral("água"), QStringLiteral("banana"),
                                  QStringLiteral("Banana"), QStringLiteral("Zebra")}));
}

namespace {
// Gives each database test its own service and repository over local storage. The product
// repository goes to the group controller, which has to know whether a subgroup is still used by
// products.
class CatalogoDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        (void)db();
        grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
        produtos = std::make_shared<ProdutoRepositoryLocal>();
    }
    std::shared_ptr<ProdGrupoService> grupos;
    std::shared_ptr<ProdutoRepositoryLocal> produtos;
};
}  // namespace

TEST_F(CatalogoDbTest, GrupoComSubgruposNaMesmaTransacao)
{
    // A bare database: the one group is the default.
    ASSERT_TRUE(grupos->getGrupoPadrao());
    EXPECT_EQ(grupos->getGrupoPadrao()->prodSubgrupos.size(), 1);

    ProdGrupoCadastroController c(grupos, nullptr, produtos);
    c.grupo.peek()->setDescricao(QStringLiteral("Bebidas"));
    try {
        aguardar(c.save());
        // FAIL returns from the test, so an accepted save ends it here instead of letting the
        // later steps run on a wrong state. It throws no AppException, so the catch below cannot
        // hide it.
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Adicione pelo menos um subgrupo."));
    }
    auto sucos = ProdSubgrupoStoreFactory::novo();
    sucos->setDescricao(QStringLiteral("Sucos"));
    c.adicionarSubgrupo(sucos);
    // Case and outer spaces are ignored, so " sucos " clashes with "Sucos". The second argument is
    // the name the subgroup already has: given "Sucos", the same text passes, so a subgroup does
    // not clash with itself while being edited.
    EXPECT_EQ(c.erroDescricaoSubgrupo(QStringLiteral(" sucos "), std::nullopt),
              std::optional<QString>(QStringLiteral("Já existe um subgrupo com esta descrição.")));
    EXPECT_EQ(c.erroDescricaoSubgrupo(QStringLiteral(" sucos "), QStringLiteral("Sucos")), std::nullopt);
    auto aguas = ProdSubgrupoStoreFactory::novo();
    aguas->setDescricao(QStringLiteral("Águas"));
    c.adicionarSubgrupo(aguas);
    // Removed before the save: stored as deleted, and the name is free again.
    aguardar(c.removerSubgrupo(aguas));
    EXPECT_EQ(c.erroDescricaoSubgrupo(QStringLiteral("Águas"), std::nullopt), std::nullopt);
    aguardar(c.save());
    EXPECT_FALSE(grupos->getGrupoPadrao().has_value());  // two groups now
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_subgrupo WHERE descricao = 'Águas' AND "
                                         "data_hora_deletado IS NOT NULL")).toInt(), 1);
    // Reading the group back through the service shows what was stored, not what the controller
    // still holds. The deleted "Águas" does not appear in the display text.
    const auto lido = grupos->getById(c.grupo.peek()->base.id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->prodSubgruposDisplay(), QStringLiteral("Sucos"));

    // A second group of the same name is the trigger's refusal.
    ProdGrupoCadastroController d(grupos, nullptr, produtos);
    d.grupo.peek()->setDescricao(QStringLiteral("Bebidas"));
    // Without a subgroup the save would stop at the "at least one" check and never reach the
    // duplicate group name.
    auto outro = ProdSubgrupoStoreFactory::novo();
    outro->setDescricao(QStringLiteral("X"));
    d.adicionarSubgrupo(outro);
    try {
        aguardar(d.save());
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Já existe um grupo cadastrado com esta descrição."));
    }
}

TEST_F(CatalogoDbTest, SubgrupoEmUsoESubgrupoNovoPelaBusca)
{
    // Dereferenced unchecked: a bare database has exactly one group, and that is when a default
    // exists.
    ProdGrupoDto geral = *grupos->getGrupoPadrao();
    ProdutoDto p = ProdutoDto::novo();
    p.descricao = QStringLiteral("Bala");
    p.prodUnidade = *ProdUnidadeService(std::make_shared<ProdUnidadeRepositoryLocal>()).getUnidadePadrao();
    p.prodGrupo = geral;
    // This link to the default group's only subgroup is what makes the removal below fail.
    p.prodSubgrupo = geral.prodSubgrupos.front();
    // The product keeps the address of a list element, so the list has to outlive it.
    p.origemMercadoria = &OrigemMercadoriaDto::lista().front();
    produtos->save(p);

    ProdGrupoCadastroController c(grupos, nullptr, produtos);
    c.grupo = ProdGrupoStoreFactory::fromDto(geral);
    try {
        aguardar(c.removerSubgrupo(c.grupo.peek()->subgrupos().front()));
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não é permitido deletar um subgrupo em que há produtos vinculados."));
    }
    // The refusal comes before the subgroup leaves the store, so the screen's group is still
    // complete.
    EXPECT_EQ(c.grupo.peek()->subgrupos().size(), 1u);

    ProdSubgrupoController s(grupos, geral);
    ProdSubgrupoDto novo;
    novo.descricao = QStringLiteral("Sucos naturais");
    const ProdSubgrupoDto salvo = s.saveOrUpdate(novo);
    EXPECT_FALSE(salvo.base.isNew());
    // A successful save also adds the subgroup to the controller's own group: the seeded one plus
    // this one. The name check that follows relies on it.
    EXPECT_EQ(s.grupo.prodSubgrupos.size(), 2);
    EXPECT_THROW(s.validaDescricao(QStringLiteral("sucos NATURAIS ")), AppException);
    // The database refuses the same name in the group; the controller's group is as before.
    ProdSubgrupoController t(grupos, geral);
    // This controller starts from the group as read before the other one saved, so its list does
    // not contain the new name. The count of 1 afterwards shows that a refused save adds nothing.
    try {
        t.saveOrUpdate(novo);
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Já existe um subgrupo cadastrado com esta descrição no mesmo grupo."));
    }
    EXPECT_EQ(t.grupo.prodSubgrupos.size(), 1);
    EXPECT_EQ(aguardar(s.fetch()).size(), 2u);
}
