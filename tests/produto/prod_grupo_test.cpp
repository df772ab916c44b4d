/*
 * Exercises product groups and their subgroups from the service down to the SQL rows: validation,
 * soft deletion, the default group, iFood ids and synchronisation with a centralised base. A test
 * shares one repository and one fake server with the service, so it can write around the service
 * or inspect what was sent. While the base is inactive, writes stay local; once ativarBase has
 * run, the server is asked first and local rows change only after it accepts. A save writes the
 * ids back into the group passed in, which is why tests go on using the same object afterwards.
 */
#include <gtest/gtest.h>

#include "catalogo_fixture.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "shared/repositories/json_patch_document.h"

using namespace catalogo_teste;

namespace {

// The centralised base's "grupos": stamps its own id and times, logs every call in order and
// can refuse.
class GrupoServidor : public IGrupoSincService {
public:
    QStringList log;
    // Holds accepted calls only. A patch leaves an empty group here, as its content goes to
    // patches.
    std::vector<ProdGrupoDto> enviados;
    std::vector<nlohmann::ordered_json> patches;
    bool recusar = false;
    // Runs at the very start of a call, before the log entry and before a refusal, so a test can
    // look at the database while the server is being asked.
    std::function<void()> aoReceber;

    ProdGrupoDto post(const ProdGrupoDto& g) override
    {
        receber(QStringLiteral("post ") + g.descricao.value_or(QString()), g);
        ProdGrupoDto copia = g;
        copia.base.id = QStringLiteral("srv-grupo");
        copia.base.dataHoraCriado = QDateTime(QDate(2026, 2, 1), QTime(8, 0));
        // Builds a new list from the items, so that the ids stamped below land in the answer and
        // not in the list of the group that was sent.
        copia.prodSubgrupos = SharedList<ProdSubgrupoDto>(g.prodSubgrupos.items());
        int n = 0;
        for (ProdSubgrupoDto& s : copia.prodSubgrupos) {
            // Numbers follow list order, so the second subgroup sent is srv-sub-2; a test relies
            // on this to match ids to names.
            s.base.id = QStringLiteral("srv-sub-%1").arg(++n);
            s.base.dataHoraCriado = copia.base.dataHoraCriado;
        }
        return copia;
    }
    // Echoes the group as it came: unlike a post, it hands out no ids or times.
    ProdGrupoDto put(const ProdGrupoDto& g) override
    {
        receber(QStringLiteral("put ") + g.descricao.value_or(QString()), g);
        return g;
    }
    void updatePatch(const JsonPatchDocument& d) override
    {
        receber(QStringLiteral("patch"), {});
        patches.push_back(d.toJson());
    }

private:
    // The order of steps matters: a refused call is in the log but not in enviados, and the throw
    // stops post, put and updatePatch before they answer or keep a patch. The hook is tested first
    // because calling an empty std::function throws.
    void receber(const QString& chamada, const ProdGrupoDto& g)
    {
        if (aoReceber) aoReceber();
        log << chamada;
        if (recusar) throw AppException(QStringLiteral("Servidor indisponível"));
        enviados.push_back(g);
    }
};

ProdSubgrupoDto subgrupo(const QString& descricao)
{
    ProdSubgrupoDto s;
    // Even a null QString fills the optional, so a nameless subgroup reaches the service with an
    // empty name rather than an absent one.
    s.descricao = descricao;
    return s;
}

// Builds an unsaved group: neither it nor its subgroups have an id, so the first save inserts
// them.
ProdGrupoDto grupo(const QString& descricao, const QStringList& subgrupos)
{
    ProdGrupoDto g;
    g.descricao = descricao;
    for (const QString& s : subgrupos) g.prodSubgrupos.append(subgrupo(s));
    return g;
}

class ProdGrupoTest : public CatalogoFixture {
protected:
    std::shared_ptr<ProdGrupoRepositoryLocal> repo = std::make_shared<ProdGrupoRepositoryLocal>();
    std::shared_ptr<GrupoServidor> servidor = std::make_shared<GrupoServidor>();
    // Must stay below repo and servidor: members are initialised in declaration order, and the
    // service is built from both.
    ProdGrupoService service{repo, servidor};

    // Gives the names in list order with a star after each deleted one, so a single comparison
    // covers content, order and deletion, as in Tradicionais*, Especiais, Doces.
    QStringList subgruposDe(const ProdGrupoDto& g)
    {
        QStringList n;
        for (const ProdSubgrupoDto& s : g.prodSubgrupos) n << s.descricao.value_or(QString()) + (s.base.dataHoraDeletado ? "*" : "");
        return n;
    }
};

TEST_F(ProdGrupoTest, ANewDatabaseHoldsGeralWithGeralAndTheDefaultIsTheOnlyLiveGroup)
{
    const auto grupos = service.getAll();
    ASSERT_EQ(grupos.size(), 1u);
    EXPECT_EQ(grupos[0].descricao, QStringLiteral("Geral"));
    EXPECT_EQ(subgruposDe(grupos[0]), QStringList{QStringLiteral("Geral")});
    EXPECT_TRUE(grupos[0].base.dataHoraCriado && grupos[0].prodSubgrupos[0].base.dataHoraCriado);
    EXPECT_EQ(grupos[0].prodSubgrupos[0].idProdGrupo, grupos[0].base.id);
    ASSERT_TRUE(service.getGrupoPadrao());
    EXPECT_EQ(service.getGrupoPadrao()->base.id, grupos[0].base.id);

    // A second live group hides the default, also while none of its subgroups is live.
    ProdGrupoDto bebidas = grupo(QStringLiteral("Bebidas"), {QStringLiteral("Sucos")});
    service.saveOrUpdate(bebidas);
    EXPECT_FALSE(service.getGrupoPadrao());
    bebidas.prodSubgrupos[0].base.dataHoraDeletado = QDateTime::currentDateTime();
    service.saveOrUpdate(bebidas);
    // getAll is back to one group while the default is still hidden, so the default cannot be
    // decided by the length of this list; the live group row of Bebidas still counts.
    EXPECT_EQ(service.getAll().size(), 1u);
    EXPECT_FALSE(service.getGrupoPadrao());
}

TEST_F(ProdGrupoTest, AGroupIsWrittenWithItsSubgroupsAndReadWithThemInOneGroupedQuery)
{
    ProdGrupoDto pizzas = grupo(QStringLiteral("Pizzas"), {QStringLiteral("Tradicionais"), QStringLiteral("Especiais"),
                                                           QStringLiteral("Doces")});
    // Two iFood ids get different values and the others stay empty, so a column read into the
    // wrong field shows up in the checks below.
    pizzas.prodSubgrupos[1].idItemPizzaIFood = QStringLiteral("pizza-1");
    pizzas.prodSubgrupos[1].idGrupoOpcoesSaboresPizzaIFood = QStringLiteral("sabores-1");
    service.saveOrUpdate(pizzas);

    auto lido = service.getById(pizzas.base.id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(subgruposDe(*lido), (QStringList{"Tradicionais", "Especiais", "Doces"}));
    const ProdSubgrupoDto& especiais = lido->prodSubgrupos[1];
    EXPECT_EQ(especiais.base.id, pizzas.prodSubgrupos[1].base.id);
    EXPECT_EQ(especiais.base.dataHoraCriado, pizzas.prodSubgrupos[1].base.dataHoraCriado);
    // An insert sets the created time and leaves the change time empty.
    EXPECT_FALSE(especiais.base.dataHoraUltimaAlteracao);
    EXPECT_EQ(especiais.idItemPizzaIFood, QStringLiteral("pizza-1"));
    EXPECT_EQ(especiais.idGrupoOpcoesSaboresPizzaIFood, QStringLiteral("sabores-1"));
    EXPECT_FALSE(especiais.idSubgrupoIFood);
    EXPECT_FALSE(especiais.idGrupoOpcoesBordasPizzaIFood);
    EXPECT_EQ(especiais.idProdGrupo, pizzas.base.id);

    // A removed subgroup is left out of the default read; a group left with none is gone
    // from it, and both come back with the deleted rows.
    lido->prodSubgrupos[0].base.dataHoraDeletado = QDateTime::currentDateTime();
    // A subgroup is removed by marking it and saving the whole group, not by a delete call of its
    // own.
    service.saveOrUpdate(*lido);
    EXPECT_EQ(subgruposDe(*service.getById(pizzas.base.id)), (QStringList{"Especiais", "Doces"}));
    EXPECT_EQ(subgruposDe(*service.getById(pizzas.base.id, true)), (QStringList{"Tradicionais*", "Especiais", "Doces"}));

    ProdGrupoDto vazio = grupo(QStringLiteral("Frios"), {QStringLiteral("Queijos")});
    service.saveOrUpdate(vazio);
    vazio.prodSubgrupos[0].base.dataHoraDeletado = QDateTime::currentDateTime();
    service.saveOrUpdate(vazio);
    QStringList vivos;
    for (const auto& g : service.getAll()) vivos << *g.descricao;
    EXPECT_FALSE(vivos.contains(QStringLiteral("Frios")));
    QueryOptions todos;
    todos.deleted = true;
    QStringList comDeletados;
    for (const auto& g : repo->getAll(todos)) comDeletados << *g.descricao + ":" + subgruposDe(g).join(",");
    EXPECT_TRUE(comDeletados.contains(QStringLiteral("Frios:Queijos*"))) << comDeletados.join(" | ").toStdString();
}

TEST_F(ProdGrupoTest, BadInputAndTheTriggersRefuseWithTheirMessagesAndWriteNothing)
{
    produto(QStringLiteral("Coxinha"));  // uses the seed group and subgroup
    ProdGrupoDto pizzas = grupo(QStringLiteral("Pizzas"), {QStringLiteral("Tradicionais")});
    service.saveOrUpdate(pizzas);

    struct Caso {
        const char* nome;
        std::function<void()> acao;
        QString mensagem;
    };
    // Takes the group by value, so ids or changes made by a save stay in a throwaway copy and no
    // case affects the next.
    const auto salvar = [this](ProdGrupoDto g) { service.saveOrUpdate(g); };
    // The actions run only in the loop further down, so the row counts taken in between describe
    // the state before all of them. Both duplicate checks ignore outer blanks: a padded Pizzas
    // collides with the stored one, and Sucos with a trailing blank repeats Sucos.
    const std::vector<Caso> casos{
        {"sem subgrupos", [&] { salvar(grupo(QStringLiteral("Bebidas"), {})); }, QStringLiteral("Adicione pelo menos um subgrupo.")},
        {"subgrupo sem nome", [&] { salvar(grupo(QStringLiteral("Bebidas"), {QString()})); },
         QStringLiteral("Campo descrição é obrigatório")},
        {"subgrupo com o separador", [&] { salvar(grupo(QStringLiteral("Bebidas"), {QStringLiteral("a~!@#%^&*()?b")})); },
         QStringLiteral("A descrição do subgrupo não pode conter a sequência \"~!@#%^&*()?\".")},
        {"nome com brancos", [&] { salvar(grupo(QStringLiteral(" Pizzas "), {QStringLiteral("X")})); },
         QStringLiteral("Já existe um grupo cadastrado com esta descrição.")},
        {"subgrupo repetido", [&] { salvar(grupo(QStringLiteral("Bebidas"), {QStringLiteral("Sucos"), QStringLiteral("Sucos ")})); },
         QStringLiteral("Já existe um subgrupo cadastrado com esta descrição no mesmo grupo.")},
        {"grupo em uso",
         [&] {
             ProdGrupoDto geral = *service.getById(idGrupoGeral());
             service.deleteRecord(geral);
         },
         QStringLiteral("Há produto(s) utilizando este grupo.")},
        {"subgrupo em uso",
         [&] {
             ProdGrupoDto geral = *service.getById(idGrupoGeral());
             // The save has two parts, adding Outro and removing Geral. If only the first were
             // kept, the count of live subgroups would rise by one; if only the second, it would
             // fall by one.
             geral.prodSubgrupos.append(subgrupo(QStringLiteral("Outro")));
             geral.prodSubgrupos[0].base.dataHoraDeletado = QDateTime::currentDateTime();
             service.saveOrUpdate(geral);
         },
         QStringLiteral("Há produto(s) utilizando este subgrupo.")},
    };
    // The group count includes deleted rows and so catches stray inserts. The subgroup count takes
    // live rows only, so it also catches a removal that was kept after a refusal.
    const int grupos = contar(QStringLiteral("SELECT COUNT(*) FROM prod_grupo"));
    const int subgrupos = contar(QStringLiteral("SELECT COUNT(*) FROM prod_subgrupo WHERE data_hora_deletado IS NULL"));
    for (const Caso& c : casos) {
        EXPECT_EQ(falha(c.acao), c.mensagem) << c.nome;
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_grupo")), grupos) << c.nome;
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_subgrupo WHERE data_hora_deletado IS NULL")), subgrupos) << c.nome;
    }

    // Letter case counts; the same subgroup name in another group is fine.
    ProdGrupoDto minusculas = grupo(QStringLiteral("pizzas"), {QStringLiteral("tradicionais"), QStringLiteral("Tradicionais")});
    EXPECT_EQ(falha([&] { service.saveOrUpdate(minusculas); }), QString());

    // A refused new group stays new: the corrected one is inserted, not "updated".
    ProdGrupoDto bebidas = grupo(QStringLiteral("Bebidas"), {QStringLiteral("Sucos"), QStringLiteral("Sucos")});
    EXPECT_FALSE(falha([&] { service.saveOrUpdate(bebidas); }).isEmpty());
    EXPECT_TRUE(bebidas.base.isNew());
    bebidas.prodSubgrupos[1].descricao = QStringLiteral("Águas");
    EXPECT_EQ(falha([&] { service.saveOrUpdate(bebidas); }), QString());
    EXPECT_EQ(subgruposDe(*service.getById(bebidas.base.id)), (QStringList{"Sucos", "Águas"}));
}

TEST_F(ProdGrupoTest, WhileTheTableSaysTheBaseIsActiveTheGuardsStandAside)
{
    produto(QStringLiteral("Coxinha"));
    baseNaTabela(true);
    // Breaks two rules at once: without its trailing blank the name equals the seed group's, and
    // Sucos appears twice. Saving through the repository leaves the service's own checks out, so
    // what is tested is the guards below it.
    ProdGrupoDto dup = grupo(QStringLiteral("Geral "), {QStringLiteral("Sucos"), QStringLiteral("Sucos")});
    repo->save(dup, true);
    ProdGrupoDto geral = *repo->getById(idGrupoGeral());
    // Coxinha uses this group, and with the base inactive the same deletion is refused as in use.
    EXPECT_EQ(falha([&] { repo->deleteRecord(geral); }), QString());

    // Accepted by the centralised base with the separator in a name: stored, and read whole.
    ProdGrupoDto estranho = grupo(QStringLiteral("Estranho"), {QStringLiteral("a~!@#%^&*()?b"), QStringLiteral("c")});
    repo->save(estranho, true);
    EXPECT_EQ(subgruposDe(*repo->getById(estranho.base.id)), (QStringList{"a~!@#%^&*()?b", "c"}));
}

TEST_F(ProdGrupoTest, LookupsForTheIFoodCleanUpAndTheProductLookupService)
{
    ProdGrupoDto pizzas = grupo(QStringLiteral("Pizzas"), {QStringLiteral("Tradicionais"), QStringLiteral("Especiais")});
    pizzas.prodSubgrupos[1].idSubgrupoIFood = QStringLiteral("cat-1");
    service.saveOrUpdate(pizzas);

    const auto comIFood = service.getGruposWithSubgrupoIFood();
    // A group comes back with just its matching subgroups: Tradicionais has no iFood id and is
    // missing, so the result must not be taken for the whole group.
    ASSERT_EQ(comIFood.size(), 1u);
    EXPECT_EQ(subgruposDe(comIFood[0]), QStringList{QStringLiteral("Especiais")});

    // This lookup ignores letter case, while the duplicate check treats pizzas and Pizzas as two
    // different groups.
    EXPECT_EQ(service.getGrupoFromResponse(QStringLiteral("PIZZAS")).base.id, pizzas.base.id);
    // An unknown name gives an unsaved group instead of an error. It has no subgroup yet, and a
    // save would refuse it until one is added.
    const ProdGrupoDto novo = service.getGrupoFromResponse(QStringLiteral("Lanches"));
    EXPECT_FALSE(novo.base.id);
    EXPECT_EQ(novo.descricao, QStringLiteral("Lanches"));
    EXPECT_TRUE(novo.prodSubgrupos.empty());
}

TEST_F(ProdGrupoTest, IFoodIdsAreStoredOneByOneAndClearedEverywhereLocally)
{
    ProdGrupoDto pizzas = grupo(QStringLiteral("Pizzas"), {QStringLiteral("Tradicionais"), QStringLiteral("Velhas")});
    pizzas.prodSubgrupos[0].idSubgrupoIFood = QStringLiteral("cat");
    pizzas.prodSubgrupos[0].idItemPizzaIFood = QStringLiteral("pizza");
    pizzas.prodSubgrupos[0].idGrupoOpcoesMassasPizzaIFood = QStringLiteral("massas");
    // This subgroup is saved as deleted but with an id, because clearing must also reach rows that
    // a default read hides.
    pizzas.prodSubgrupos[1].idGrupoOpcoesBordasPizzaIFood = QStringLiteral("bordas");
    pizzas.prodSubgrupos[1].base.dataHoraDeletado = QDateTime::currentDateTime();
    service.saveOrUpdate(pizzas);

    pizzas.idProdGrupoIFood = QStringLiteral("grupo-ifood");
    service.updateIdIFood(pizzas);
    EXPECT_EQ(service.getById(pizzas.base.id)->idProdGrupoIFood, QStringLiteral("grupo-ifood"));
    ProdGrupoDto fantasma = grupo(QStringLiteral("X"), {});
    fantasma.base.id = QStringLiteral("nao-existe");
    // An update that matches no row is reported as an error, not passed over in silence.
    EXPECT_EQ(falha([&] { service.updateIdIFood(fantasma); }), QStringLiteral("Nenhum registro atualizado."));

    service.removerTodosIdIFood();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_grupo WHERE id_prod_grupo_ifood IS NOT NULL")), 0);
    // COALESCE yields the first value that is not null, so a count of 0 proves all seven iFood
    // columns empty in every row, the deleted ones included.
    EXPECT_EQ(contar(QStringLiteral(
                  "SELECT COUNT(*) FROM prod_subgrupo WHERE COALESCE(id_prod_subgrupo_ifood, id_item_pizza_ifood, "
                  "id_item_product_pizza_ifood, id_grupo_opcoes_tamanhos_pizza_ifood, id_grupo_opcoes_massas_pizza_ifood, "
                  "id_grupo_opcoes_bordas_pizza_ifood, id_grupo_opcoes_sabores_pizza_ifood) IS NOT NULL")),
              0);
    // Clearing the ids must leave the deletion marks as they were: Velhas stays deleted and
    // Tradicionais stays live.
    EXPECT_EQ(subgruposDe(*service.getById(pizzas.base.id, true)), (QStringList{"Tradicionais", "Velhas*"}));
    EXPECT_TRUE(servidor->log.isEmpty());
}

TEST_F(ProdGrupoTest, AChangedGroupWithIFoodProductsIsQueuedOnceButNotForItsFirstIFoodId)
{
    ProdutoDto p = produto(QStringLiteral("Coxinha"));
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 1 WHERE id_produto = ?"), {*p.base.id});
    // Empties the queue after the setup, so that the counts below see only what the group's own
    // writes add.
    db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    const auto fila = [this] {
        return contar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood WHERE nome_entidade = 'prod_grupo' AND id_entidade = ?"),
                      {idGrupoGeral()});
    };
    ProdGrupoDto geral = *service.getById(idGrupoGeral());
    geral.idProdGrupoIFood = QStringLiteral("cat-geral");
    service.updateIdIFood(geral);
    EXPECT_EQ(fila(), 0);
    service.saveOrUpdate(geral);
    service.saveOrUpdate(geral);
    EXPECT_EQ(fila(), 1);
}

TEST_F(ProdGrupoTest, WithTheBaseActiveEveryWriteGoesThereFirstAndAFailedCallWritesNothing)
{
    ativarBase();
    // Built without a server. With the base active the save is then refused before any local row
    // is written, and the count of 1 below is the seed group alone.
    ProdGrupoService semServico(repo);
    ProdGrupoDto orfao = grupo(QStringLiteral("Bebidas"), {QStringLiteral("Sucos")});
    EXPECT_EQ(falha([&] { semServico.saveOrUpdate(orfao); }),
              QStringLiteral("A sincronização de grupos com a base centralizada não está disponível. O grupo não foi salvo."));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_grupo")), 1);

    // Nothing is stored while the server is being asked.
    servidor->aoReceber = [this] { EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_grupo")), 1); };
    ProdGrupoDto bebidas = grupo(QStringLiteral("Bebidas"), {QStringLiteral("Sucos"), QStringLiteral("Águas")});
    service.saveOrUpdate(bebidas);
    // The hook expects a single stored group. From here on there are two, so it would fail on the
    // next server call if it stayed set.
    servidor->aoReceber = nullptr;
    // The server's ids are copied into the group passed in and become the local keys, so later
    // reads find the row as srv-grupo.
    EXPECT_EQ(bebidas.base.id, QStringLiteral("srv-grupo"));
    auto lido = service.getById(QStringLiteral("srv-grupo"));
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->prodSubgrupos[1].base.id, QStringLiteral("srv-sub-2"));

    servidor->recusar = true;
    lido->descricao = QStringLiteral("Bebidas geladas");
    EXPECT_EQ(falha([&] { service.saveOrUpdate(*lido); }), QStringLiteral("Servidor indisponível"));
    // The new name exists only in lido; the stored row keeps the old one because the refusal came
    // before the local write.
    EXPECT_EQ(service.getById(QStringLiteral("srv-grupo"))->descricao, QStringLiteral("Bebidas"));
    servidor->recusar = false;

    // A deletion sends every subgroup with the group's own time, one removed earlier too.
    lido = service.getById(QStringLiteral("srv-grupo"));
    // This earlier time stands for a subgroup removed long before; the loop below must find the
    // group's own deletion time in its place.
    lido->prodSubgrupos[0].base.dataHoraDeletado = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    service.deleteRecord(*lido);
    // The last accepted call is the deletion. The reference stays valid because no further call
    // adds to enviados while it is in use.
    const ProdGrupoDto& enviado = servidor->enviados.back();
    ASSERT_TRUE(enviado.base.dataHoraDeletado);
    for (const ProdSubgrupoDto& s : enviado.prodSubgrupos) EXPECT_EQ(s.base.dataHoraDeletado, enviado.base.dataHoraDeletado);
    EXPECT_FALSE(service.getById(QStringLiteral("srv-grupo")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_subgrupo WHERE id_prod_grupo = 'srv-grupo' AND "
                                    "data_hora_deletado IS NULL")),
              0);
}

TEST_F(ProdGrupoTest, WithTheBaseActiveIFoodIdsGoThereBeforeTheyChangeHere)
{
    ProdGrupoDto pizzas = grupo(QStringLiteral("Pizzas"), {QStringLiteral("Tradicionais")});
    pizzas.idProdGrupoIFood = QStringLiteral("antigo");
    pizzas.prodSubgrupos[0].idSubgrupoIFood = QStringLiteral("cat");
    // Saved while the base is still inactive, so the group keeps its local id and the patch below
    // is the first thing the server sees.
    service.saveOrUpdate(pizzas);
    ativarBase();

    pizzas.idProdGrupoIFood = QStringLiteral("novo");
    service.updateIdIFood(pizzas);
    ASSERT_EQ(servidor->patches.size(), 1u);
    // Only the changed group id travels, not the whole group; the 0 in the path is the position of
    // the group in Ids. The expected text is parsed and dumped again to even out spacing, while
    // ordered_json keeps the key order, so that order is compared too.
    EXPECT_EQ(servidor->patches[0].dump(),
              nlohmann::ordered_json::parse(QStringLiteral(R"({"Ids":["%1"],"JsonPatchDocument":[{"op":"replace",)"
                                                           R"("path":"0/IdGrupoIFood","value":"novo"}]})")
                                                .arg(*pizzas.base.id)
                                                .toStdString())
                  .dump());
    EXPECT_EQ(service.getById(pizzas.base.id)->idProdGrupoIFood, QStringLiteral("novo"));

    // One PUT per live group, each with its ids already empty; a refused one clears nothing here.
    servidor->log.clear();
    servidor->recusar = true;
    EXPECT_FALSE(falha([&] { service.removerTodosIdIFood(); }).isEmpty());
    EXPECT_EQ(service.getById(pizzas.base.id)->idProdGrupoIFood, QStringLiteral("novo"));
    servidor->recusar = false;
    // The refused call was logged before it threw, so the log has to be emptied again before the
    // exact comparison below.
    servidor->log.clear();
    servidor->enviados.clear();
    service.removerTodosIdIFood();
    // Sorting keeps the test independent of the order in which the groups are sent. Geral is sent
    // as well, although it never had an iFood id.
    servidor->log.sort();
    EXPECT_EQ(servidor->log, (QStringList{"put Geral", "put Pizzas"}));
    for (const ProdGrupoDto& g : servidor->enviados) {
        EXPECT_FALSE(g.idProdGrupoIFood);
        for (const ProdSubgrupoDto& s : g.prodSubgrupos) EXPECT_FALSE(s.idSubgrupoIFood);
    }
    EXPECT_FALSE(service.getById(pizzas.base.id)->idProdGrupoIFood);
    EXPECT_FALSE(service.getById(pizzas.base.id)->prodSubgrupos[0].idSubgrupoIFood);
}

TEST_F(ProdGrupoTest, TheStoreShowsItsLiveSubgroupsAndItsRecordCarriesThemAll)
{
    auto store = ProdGrupoStoreFactory::fromDto(grupo(QStringLiteral("Pizzas"), {"Tradicionais", "Especiais", "Doces"}));
    EXPECT_EQ(store->prodSubgruposDisplay(), QStringLiteral("Tradicionais, Especiais, Doces"));
    // Marks the subgroup inside the store itself, and the display text follows without any reload.
    store->subgruposOriginal.items()[1]->setDataHoraDeletado(QDateTime::currentDateTime());
    EXPECT_EQ(store->prodSubgruposDisplay(), QStringLiteral("Tradicionais, Doces"));
    const ProdGrupoDto dto = store->toDto();
    // Unlike the store's text, the record's text does not filter, so Especiais appears again. It
    // has to stay in the record with its mark, or a save could not pass the removal on.
    EXPECT_EQ(dto.prodSubgruposDisplay(), QStringLiteral("Tradicionais, Especiais, Doces"));
    EXPECT_TRUE(dto.prodSubgrupos[1].base.dataHoraDeletado);
    // A single nameless subgroup gives an empty text, with no separator or placeholder.
    auto um = ProdGrupoStoreFactory::fromDto(grupo(QStringLiteral("X"), {QString()}));
    EXPECT_EQ(um->prodSubgruposDisplay(), QString());
}

}  // namespace
