/*
 * Exercises add-on groups and their items end to end: a group goes through the service into the
 * local repository, and is then read back through the repository or counted with plain SQL.
 * Recording doubles stand in for the centralised base and the analytics, so a test can see what
 * was sent or reported and can make the server refuse. Without ativarBase() a save stays local and
 * the rules block it; after that call the server double answers first and its answer is what gets
 * stored. Tests that need purely local rows therefore save them before switching.
 */
#include <gtest/gtest.h>

#include "catalogo_fixture.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/stores/prod_complemento_store.h"
#include "shared/repositories/json_patch_document.h"

using namespace catalogo_teste;

namespace {

// Collects broken-rule reports as "name: message" strings. The third argument is dropped, so a
// whole list can be compared with one expected text.
class AnaliseGravada : public IComplementoAnalytics {
public:
    QStringList eventos;
    void validaComplemento(const ProdComplementoDto& c, const QString& erro, const QString&) override
    {
        eventos << c.nome.value_or(QString()) + ": " + erro;
    }
};

// Plays the centralised base for groups. A refused call appears in log but not in enviados, which
// holds accepted groups only; the difference between the two lists shows what the server took in.
class ComplementoServidor : public IComplementoSincService {
public:
    QStringList log;
    bool recusar = false;
    std::vector<ProdComplementoDto> enviados;
    ProdComplementoDto post(const ProdComplementoDto& c) override { return responder(QStringLiteral("post"), c); }
    ProdComplementoDto put(const ProdComplementoDto& c) override { return responder(QStringLiteral("put"), c); }

private:
    // Both verbs share this path, and only the logged word differs. Whether the answer gets a new
    // id depends on the record, not on the verb.
    ProdComplementoDto responder(const QString& verbo, const ProdComplementoDto& c)
    {
        // Logged before the refusal check, so a failed attempt still leaves its trace.
        log << verbo + " " + c.nome.value_or(QString());
        if (recusar) throw AppException(QStringLiteral("Servidor indisponível"));
        enviados.push_back(c);
        ProdComplementoDto copia = c;
        // The answer's list is built from the items themselves, so it does not depend on how
        // copying the DTO treats a SharedList.
        copia.itens = SharedList<ProdComplementoItemDto>(c.itens.items());
        // Only a new record receives an id and a creation time; one that already has an id is
        // echoed unchanged. The id comes from the name, "Molhos" giving "srv-Molhos", so two new
        // groups of the same name would receive the same id.
        if (copia.base.isNew()) {
            copia.base.id = QStringLiteral("srv-") + c.nome.value_or(QString());
            copia.base.dataHoraCriado = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        }
        return copia;
    }
};

// Plays the centralised base for single items. A post can end in three ways: an exception, an
// empty answer, or a copy with the server's id and creation time.
class ItemServidor : public IComplementoItemSincService {
public:
    QStringList log;
    bool recusar = false;
    // Looked at after recusar, so a refusal wins when both flags are set.
    bool semRegistro = false;
    std::vector<ProdComplementoItemDto> resposta;
    std::optional<ProdComplementoItemDto> post(const ProdComplementoItemDto& i) override
    {
        log << QStringLiteral("post ") + i.descricao.value_or(QString());
        if (recusar) throw AppException(QStringLiteral("Servidor indisponível"));
        if (semRegistro) return std::nullopt;
        ProdComplementoItemDto copia = i;
        // A fixed id: a second accepted post within one test would come back with the same one.
        copia.base.id = QStringLiteral("srv-item");
        copia.base.dataHoraCriado = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
        return copia;
    }
    std::vector<ProdComplementoItemDto> updatePatch(const JsonPatchDocument& d) override
    {
        // The document is logged as serialised JSON, which lets a test compare the exact shape
        // that is sent, including positions and record ids.
        log << QString::fromStdString(d.toJson().dump());
        return resposta;
    }
};

// Members are initialised in the order they are declared: the analytics double must exist before
// the repository that takes it, and repository and server before the service.
class ProdComplementoTest : public CatalogoFixture {
protected:
    std::shared_ptr<AnaliseGravada> analise = std::make_shared<AnaliseGravada>();
    std::shared_ptr<ProdComplementoRepositoryLocal> repo = std::make_shared<ProdComplementoRepositoryLocal>(analise);
    std::shared_ptr<ComplementoServidor> servidor = std::make_shared<ComplementoServidor>();
    ProdComplementoService service{repo, servidor};

    // Works on its own copy and returns it after the save, so the caller gets the group with the
    // id it was given. A refusal leaves as an exception and fails the test.
    ProdComplementoDto salvo(ProdComplementoDto c)
    {
        service.saveOrUpdate(c);
        return c;
    }
    // Keeps the list's order and does not filter deleted items, so it can be used to check
    // sorting.
    static QStringList itensDe(const ProdComplementoDto& c)
    {
        QStringList n;
        for (const auto& i : c.itens) n << i.descricao.value_or(QString());
        return n;
    }
    // Counts deleted rows as well, because there is no WHERE. The table name is pasted into the
    // SQL, so it has to be a plain literal.
    int linhas(const QString& tabela) { return contar(QStringLiteral("SELECT COUNT(*) FROM ") + tabela); }
};

// Checks the rules directly, with no database write. An empty expected message means the group is
// accepted.
TEST_F(ProdComplementoTest, TheRulesInTheirOrder)
{
    // Takes the group by value, so marking it as deleted does not touch the one passed in.
    const auto deletado = [](ProdComplementoDto c) {
        c.base.dataHoraDeletado = QDateTime::currentDateTime();
        return c;
    };
    const QString sub = idSubgrupoGeral();
    const QString semItens = QStringLiteral("O complemento 'Bordas' está sem itens.");
    const QString limites = QStringLiteral("O complemento 'Bordas' está com o limite mínimo maior que limite máximo.");
    const QString quantidade = QStringLiteral("O complemento 'Bordas' está com a quantidade mínima maior que a quantidade de itens.");
    struct Caso {
        const char* nome;
        ProdComplementoDto complemento;
        QString mensagem;
    };
    const auto bordas = [&](std::vector<ProdComplementoItemDto> itens, double min, double max) {
        return complemento(QStringLiteral("Bordas"), sub, std::move(itens), min, max);
    };
    // A maximum of 0 means no upper limit: minimum 3 with maximum 0 passes the limits rule and
    // fails on quantity, since 3 is more than 2 items. The two item rules count differently. One
    // deleted item is the same as none for "sem itens", yet A, B and a deleted C satisfy a minimum
    // of 3. With one item, minimum 3 and maximum 2 break both later rules, and the limits message
    // comes first. A deleted group passes even without live items.
    const std::vector<Caso> casos{
        {"sem itens", bordas({}, 0, 0), semItens},
        {"sem itens e excluído", deletado(bordas({}, 0, 0)), QString()},
        {"só um item, excluído", bordas({item("Catupiry", 1, true)}, 0, 0), semItens},
        {"item excluído com o grupo", deletado(bordas({item("Catupiry", 1, true)}, 0, 0)), QString()},
        {"mínimo 3 de 2, sem máximo", bordas({item("A"), item("B")}, 3, 0), quantidade},
        {"mínimo 2 de 2, sem máximo", bordas({item("A"), item("B")}, 2, 0), QString()},
        {"mínimo 2, máximo 1", bordas({item("A"), item("B"), item("C")}, 2, 1), limites},
        {"mínimo 2, máximo 2", bordas({item("A"), item("B"), item("C")}, 2, 2), QString()},
        {"excluídos contam na quantidade", bordas({item("A"), item("B"), item("C", 1, true)}, 3, 0), QString()},
        {"limites antes da quantidade", bordas({item("A")}, 3, 2), limites},
    };
    // The case name is printed on failure, as the loop would otherwise not show which entry broke.
    for (const Caso& c : casos)
        EXPECT_EQ(falha([&] { ProdComplementoRepositoryLocal::validarRegras(c.complemento); }), c.mensagem) << c.nome;
}

// Sends the same broken group, minimum 3 with two items, down both paths: the service in local
// mode, then the repository with the flag for data from the base.
TEST_F(ProdComplementoTest, LocallyARefusedGroupWritesNothingWhileFromTheBaseItIsReportedAndStored)
{
    ProdComplementoDto errado = complemento(QStringLiteral("Molhos"), idSubgrupoGeral(), {item("Alho"), item("Ervas")}, 3, 0);
    EXPECT_EQ(falha([&] { service.saveOrUpdate(errado); }),
              QStringLiteral("O complemento 'Molhos' está com a quantidade mínima maior que a quantidade de itens."));
    EXPECT_EQ(linhas(QStringLiteral("prod_complemento")), 0);
    EXPECT_EQ(linhas(QStringLiteral("prod_complemento_item")), 0);
    // The refused object must still count as new, because the same object is saved again below.
    EXPECT_TRUE(errado.base.isNew());
    EXPECT_TRUE(analise->eventos.isEmpty());

    // With true as second argument the broken rule no longer throws. It goes to the analytics
    // double once and the group is written all the same, so data already accepted by the base is
    // not lost here.
    repo->save(errado, true);
    EXPECT_EQ(analise->eventos,
              QStringList{QStringLiteral("Molhos: O complemento 'Molhos' está com a quantidade mínima maior que a quantidade de itens.")});
    const auto lido = repo->getById(errado.base.id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(itensDe(*lido), (QStringList{"Alho", "Ervas"}));
    // The items were built before the group had an id, so the save has to hand it down to them.
    EXPECT_EQ(lido->itens[0].idComplemento, errado.base.id);
}

// One stored crust group serves as the obstacle, and each attempt then varies the name, the type
// or the subgroup.
TEST_F(ProdComplementoTest, NamesAndTypesAreUniquePerSubgroupInLocalMode)
{
    const QString sub = idSubgrupoGeral();
    salvo(complemento(QStringLiteral("Bordas"), sub, {item("Catupiry")}, 0, 0, EnumTipoComplemento::borda));
    const auto tentar = [&](ProdComplementoDto c) { return falha([&] { service.saveOrUpdate(c); }); };
    // The name differs, so only the shared type can cause this refusal.
    EXPECT_EQ(tentar(complemento(QStringLiteral("Bordas recheadas"), sub, {item("Cheddar")}, 0, 0, EnumTipoComplemento::borda)),
              QStringLiteral("Já existe um complemento cadastrado com este tipo."));
    // The leading space does not make the name different: surrounding blanks are ignored in the
    // comparison.
    EXPECT_EQ(tentar(complemento(QStringLiteral(" Bordas"), sub, {item("Cheddar")})),
              QStringLiteral("Já existe um complemento cadastrado com esta descrição para esse subgrupo."));
    // The clash here is inside the group being saved, between "Alho" and "Alho " with a trailing
    // blank, not with a stored row.
    EXPECT_EQ(tentar(complemento(QStringLiteral("Molhos"), sub, {item("Alho"), item("Alho ")})),
              QStringLiteral("Já existe um item cadastrado com essa descrição."));
    // Still the first group alone: none of the three refusals left a row behind.
    EXPECT_EQ(linhas(QStringLiteral("prod_complemento")), 1);
    EXPECT_EQ(tentar(complemento(QStringLiteral("Molhos"), sub, {item("Alho")})), QString());
    EXPECT_EQ(tentar(complemento(QStringLiteral("Massas"), sub, {item("Fina")}, 0, 0, EnumTipoComplemento::massa)), QString());
    // Same name and same type, but another subgroup: both checks stop at the subgroup's border.
    EXPECT_EQ(tentar(complemento(QStringLiteral("Bordas"), novoSubgrupo(QStringLiteral("Doces")), {item("Chocolate")}, 0, 0,
                                 EnumTipoComplemento::borda)),
              QString());

    // A deleted crust group does not block a new one.
    ProdComplementoDto velho = repo->getByIdSubgrupo(sub).front();
    // The deletion below must hit the crust group, so the test stops here if the read returns
    // another one first.
    ASSERT_EQ(velho.nome, QStringLiteral("Bordas"));
    service.deleteRecord(velho);
    EXPECT_EQ(tentar(complemento(QStringLiteral("Bordas novas"), sub, {item("Cheddar")}, 0, 0, EnumTipoComplemento::borda)), QString());
    // Deleting the group keeps its item row and gives it a deletion time, so exactly one marked
    // row is expected.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento_item WHERE id_prod_complemento = ? AND "
                                    "data_hora_deletado IS NOT NULL"),
                     {*velho.base.id}),
              1);
}

// Group and item come back as joined rows, three for each group here. A limit applied to rows
// instead of groups would cut 10 rows into three full groups and a fourth with one item.
TEST_F(ProdComplementoTest, TheJoinedReadsFoldTheRowsAndPageByGroups)
{
    const QString sub = idSubgrupoGeral();
    // Names are padded to two digits, "Grupo 00" to "Grupo 11", so text order equals number order.
    // The items go in as c, a, b so that a sorted read can be told from insertion order.
    for (int g = 0; g < 12; ++g)
        salvo(complemento(QStringLiteral("Grupo %1").arg(g, 2, 10, QLatin1Char('0')), sub, {item("c"), item("a"), item("b")}));
    QueryOptions pagina;
    pagina.limit = 10;
    const auto primeira = repo->getAll(pagina);
    ASSERT_EQ(primeira.size(), 10u);
    for (const auto& c : primeira) EXPECT_EQ(c.itens.size(), 3) << c.nome->toStdString();
    // The second page starts after 10 of the 12 groups, which leaves 2.
    pagina.offset = 10;
    EXPECT_EQ(repo->getAll(pagina).size(), 2u);

    // By id: items by description; a group without items comes with none, one whose items
    // are all deleted is left out; an unknown type reads as "outro".
    const auto umGrupo = repo->getById(primeira[3].base.id);
    ASSERT_TRUE(umGrupo);
    EXPECT_EQ(itensDe(*umGrupo), (QStringList{"a", "b", "c"}));
    // Written by SQL because the service would refuse a live group without items.
    db().execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, nome, id_prod_subgrupo, tipo_complemento) "
                                "VALUES ('vazio', 'Vazio', ?, 9), ('massas', 'Massas', ?, 2)"),
                 {sub, sub});
    db().execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, descricao, id_prod_complemento) "
                                "VALUES ('fina', 'Fina', 'massas')"));
    // Marks the items only; the group's own row stays live, which is the case the read has to
    // leave out.
    db().execute(QStringLiteral("UPDATE prod_complemento_item SET data_hora_deletado = '2026-01-01T00:00:00.000' "
                                "WHERE id_prod_complemento = ?"),
                 {*primeira[0].base.id});
    std::map<QString, ProdComplementoDto> porNome;
    for (auto& c : service.getByIdSubgrupo(sub)) porNome[*c.nome] = c;
    // 12 saved groups plus 2 inserted ones, minus the one whose items are all deleted, make 13.
    EXPECT_EQ(porNome.size(), 13u);
    EXPECT_FALSE(porNome.count(*primeira[0].nome));
    // Presence is asserted before the map is indexed, because operator[] would create an empty
    // group and the next check would pass without proving anything.
    ASSERT_TRUE(porNome.count(QStringLiteral("Vazio")));
    EXPECT_TRUE(porNome[QStringLiteral("Vazio")].itens.empty());
    EXPECT_EQ(porNome[QStringLiteral("Vazio")].tipoComplemento, EnumTipoComplemento::outro);
    EXPECT_EQ(porNome[QStringLiteral("Massas")].tipoComplemento, EnumTipoComplemento::massa);
    // An item row without a creation time reads as created now.
    const ProdComplementoItemDto& fina = porNome[QStringLiteral("Massas")].itens[0];
    ASSERT_TRUE(fina.base.dataHoraCriado);
    // Five seconds allow for the time that passes between the read and this check.
    EXPECT_LE(fina.base.dataHoraCriado->secsTo(QDateTime::currentDateTime()), 5);

    EXPECT_TRUE(service.getByIdSubgrupo(novoSubgrupo(QStringLiteral("Doces"))).empty());
    // An empty argument gives no groups, not all of them.
    EXPECT_TRUE(repo->getFull({}).empty());

    // The subgroup's own record gets them too, and a subgroup without id none.
    ProdSubgrupoDto geral;
    geral.base.id = sub;
    // Fills the record in place. A subgroup without id also gets a list, an empty one, so a caller
    // can tell "looked up, none found" from "not loaded".
    repo->getComplementos(geral);
    ASSERT_TRUE(geral.complementos);
    EXPECT_EQ(geral.complementos->size(), 13);
    ProdSubgrupoDto semId;
    repo->getComplementos(semId);
    ASSERT_TRUE(semId.complementos);
    EXPECT_TRUE(semId.complementos->empty());
}

// Covers the three ways to clear: a list of groups, an empty list and no argument at all.
TEST_F(ProdComplementoTest, ClearingTheIFoodIdsOfListedGroupsLeavesTheOtherGroupsAndTheirItems)
{
    const QString sub = idSubgrupoGeral();
    std::vector<ProdComplementoDto> grupos;
    for (const char* nome : {"Bordas", "Molhos", "Bebidas"}) {
        ProdComplementoDto c = salvo(complemento(QString::fromUtf8(nome), sub, {item("x"), item("y")}));
        c.idProdComplementoIFood = QStringLiteral("ifood-") + *c.nome;
        // The iFood id has its own update for the group and for each item, so every row is written
        // separately.
        repo->updateIdIFood(c);
        for (auto& i : c.itens) {
            i.idProdComplementoItemIFood = QStringLiteral("ifood-") + *c.nome + *i.descricao;
            repo->itens().updateIdIFood(i);
        }
        grupos.push_back(c);
    }
    // Adds the group's row and its item rows that carry an iFood id. With two items an untouched
    // group gives 1 + 2 = 3 and a fully cleared one 0; anything in between means the group and its
    // items got out of step.
    const auto comIFood = [this](const QString& id) {
        return contar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento WHERE id_prod_complemento = ? AND "
                                     "id_prod_complemento_ifood IS NOT NULL"),
                      {id}) +
               contar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento_item WHERE id_prod_complemento = ? AND "
                                     "id_prod_complemento_item_ifood IS NOT NULL"),
                      {id});
    };
    for (const auto& g : grupos) ASSERT_EQ(comIFood(*g.base.id), 3);

    service.removerTodosIdIFood(QStringList{*grupos[0].base.id, *grupos[2].base.id});
    EXPECT_EQ(comIFood(*grupos[0].base.id), 0);
    EXPECT_EQ(comIFood(*grupos[1].base.id), 3);
    EXPECT_EQ(comIFood(*grupos[2].base.id), 0);
    // An empty list must clear nothing. Treating it like the call without argument would wipe the
    // ids of all groups whenever a caller's selection happens to be empty.
    service.removerTodosIdIFood(QStringList{});
    EXPECT_EQ(comIFood(*grupos[1].base.id), 3);
    service.removerTodosIdIFood();
    EXPECT_EQ(comIFood(*grupos[1].base.id), 0);

    ProdComplementoDto fantasma = grupos[0];
    // An update that matches no row is an error, so a stale id does not pass unnoticed.
    fantasma.base.id = QStringLiteral("nao-existe");
    EXPECT_EQ(falha([&] { repo->updateIdIFood(fantasma); }), QStringLiteral("Nenhum registro atualizado."));
}

// Two groups hang on the subgroup, one live and one deleted earlier. The cascade has to mark the
// first and leave the second alone.
TEST_F(ProdComplementoTest, DeletingASubgroupTakesItsAddOnGroupsUnlessAProductUsesItInLocalMode)
{
    ProdGrupoRepositoryLocal grupos;
    const QString doces = novoSubgrupo(QStringLiteral("Doces"));
    ProdComplementoDto caldas = salvo(complemento(QStringLiteral("Caldas"), doces, {item("Chocolate"), item("Morango")}));
    ProdComplementoDto velho = salvo(complemento(QStringLiteral("Velho"), doces, {item("x")}));
    service.deleteRecord(velho);
    // Kept as the stored text, so the later comparison is exact.
    const QString horaVelho =
        db().scalar(QStringLiteral("SELECT data_hora_deletado FROM prod_complemento WHERE id_prod_complemento = ?"), {*velho.base.id})
            .toString();

    // This product is what makes the guard refuse in local mode.
    produto(QStringLiteral("Pudim"), 8, doces);
    ProdGrupoDto geral = *grupos.getById(idGrupoGeral());
    // A subgroup is deleted by marking it inside its group and updating the group. The loop needs
    // a reference, since marking a copy would leave geral unchanged.
    for (auto& s : geral.prodSubgrupos)
        if (s.base.id == doces) s.base.dataHoraDeletado = QDateTime::currentDateTime();
    EXPECT_EQ(falha([&] { grupos.update(geral); }), QStringLiteral("Há produto(s) utilizando este subgrupo."));
    // Only "Caldas" is left to count, as "Velho" was deleted before the refused update.
    EXPECT_EQ(service.getByIdSubgrupo(doces).size(), 1u);

    // While the table says the base is active the guard stands aside, the cascade does not.
    baseNaTabela(true);
    // The same object is sent again and still carries the deletion time set above.
    grupos.update(geral);
    EXPECT_TRUE(service.getByIdSubgrupo(doces).empty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento_item WHERE id_prod_complemento = ? AND "
                                    "data_hora_deletado IS NULL"),
                     {*caldas.base.id}),
              0);
    // The earlier deletion time must survive; a cascade that did not skip deleted rows would
    // overwrite it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM prod_complemento WHERE id_prod_complemento = ?"),
                          {*velho.base.id})
                  .toString(),
              horaVelho);
}

// Follows a group through a missing sync service, a refusal, an accepted save and a deletion.
TEST_F(ProdComplementoTest, WithTheBaseActiveGroupsGoThroughTheirServiceFirst)
{
    ativarBase();
    // Built without a sync service. While the base is active this has to fail, since a local save
    // alone would leave the base without the group.
    ProdComplementoService semServico(repo);
    ProdComplementoDto molhos = complemento(QStringLiteral("Molhos"), idSubgrupoGeral(), {item("Alho")});
    EXPECT_EQ(falha([&] { semServico.saveOrUpdate(molhos); }),
              QStringLiteral("A sincronização de complementos com a base centralizada não está disponível. "
                             "O complemento não foi salvo."));
    servidor->recusar = true;
    EXPECT_EQ(falha([&] { service.saveOrUpdate(molhos); }), QStringLiteral("Servidor indisponível"));
    // The server is asked before the local write, so its refusal leaves the table empty.
    EXPECT_EQ(linhas(QStringLiteral("prod_complemento")), 0);
    servidor->recusar = false;

    // The centralised base accepted it: a broken rule is reported, the group stored.
    ProdComplementoDto errado = complemento(QStringLiteral("Molhos"), idSubgrupoGeral(), {item("Alho")}, 2, 0);
    // Minimum 2 with a single item breaks the quantity rule, but the server has already taken the
    // group.
    service.saveOrUpdate(errado);
    // The server's id is written back into the caller's object, not just into the stored row.
    EXPECT_EQ(errado.base.id, QStringLiteral("srv-Molhos"));
    EXPECT_EQ(analise->eventos.size(), 1);
    ASSERT_TRUE(repo->getById(QStringLiteral("srv-Molhos")));

    // Deleting sends the items with the group's time.
    ProdComplementoDto lido = *repo->getById(QStringLiteral("srv-Molhos"));
    service.deleteRecord(lido);
    // The deletion was accepted last, so it is at the back. The reference holds only until another
    // call adds to enviados.
    const ProdComplementoDto& enviado = servidor->enviados.back();
    ASSERT_TRUE(enviado.base.dataHoraDeletado);
    EXPECT_EQ(enviado.itens[0].base.dataHoraDeletado, enviado.base.dataHoraDeletado);
    EXPECT_FALSE(repo->getById(QStringLiteral("srv-Molhos")));
    // In order: the refused post, the accepted one, and the deletion, which goes as a put because
    // the record has an id. The service without a sync service never reached this double.
    EXPECT_EQ(servidor->log, (QStringList{"post Molhos", "post Molhos", "put Molhos"}));
}

// Items can be saved without going through their group; they need only its id.
TEST_F(ProdComplementoTest, AnItemSavedAloneFromTheSaleScreen)
{
    ProdComplementoDto molhos = salvo(complemento(QStringLiteral("Molhos"), idSubgrupoGeral(), {item("Alho")}));
    auto itemServidor = std::make_shared<ItemServidor>();
    ProdComplementoItemService itens(std::make_shared<ProdComplementoItemRepositoryLocal>(), itemServidor);

    // Built on screen: a price never set is stored as 0.
    ProdComplementoItemStore store({.descricao = QStringLiteral("Ervas"), .idComplemento = molhos.base.id});
    ProdComplementoItemDto ervas = store.toDto();
    EXPECT_EQ(ervas.preco, 0);
    itens.save(ervas, false);
    ASSERT_TRUE(ervas.base.id);
    EXPECT_TRUE(itemServidor->log.isEmpty());
    ervas.preco = 2.5;
    itens.save(ervas, false);  // a live row: updated
    EXPECT_EQ(itens.repository()->getById(*ervas.base.id)->preco, 2.5);

    // With the base active the server's copy is what is stored, and a refusal stores nothing.
    ativarBase();
    ProdComplementoItemDto pimenta = item("Pimenta", 1.5);
    pimenta.idComplemento = molhos.base.id;
    itemServidor->recusar = true;
    // Both values of the second argument reach the server while the base is active, as this call
    // and the next one show.
    EXPECT_EQ(falha([&] { itens.save(pimenta, false); }), QStringLiteral("Servidor indisponível"));
    itemServidor->recusar = false;
    itemServidor->semRegistro = true;
    // An empty answer is treated as a failure even though the call itself went through, because
    // there is no record to store.
    EXPECT_EQ(falha([&] { itens.save(pimenta, true); }),
              QStringLiteral("A base centralizada não devolveu o item de complemento salvo."));
    // These are "Alho" and "Ervas"; neither failed attempt for "Pimenta" left a row.
    EXPECT_EQ(linhas(QStringLiteral("prod_complemento_item")), 2);
    itemServidor->semRegistro = false;
    itens.save(pimenta, true);
    const auto lido = itens.repository()->getById(QStringLiteral("srv-item"));
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->base.dataHoraCriado, QDateTime(QDate(2026, 3, 2), QTime(10, 0)));

    // Deleted items: only the group's own list and an explicit deleted read see them.
    ProdComplementoItemDto alho = repo->getById(molhos.base.id)->itens[0];
    alho.base.dataHoraDeletado = QDateTime::currentDateTime();
    itens.repository()->update(alho);
    // The group now has a deleted "Alho" and live "Ervas" and "Pimenta": 3 in its own list, 2 in
    // the general read.
    EXPECT_EQ(itens.repository()->getAllByIdComplemento(*molhos.base.id).size(), 3u);
    EXPECT_EQ(itens.repository()->getAll().size(), 2u);
    QueryOptions todos;
    // Setting deleted adds the deleted rows to the live ones, giving 3; it does not select the
    // deleted ones alone.
    todos.deleted = true;
    EXPECT_EQ(itens.repository()->getAll(todos).size(), 3u);
    EXPECT_FALSE(itens.repository()->getById(*alho.base.id));
    EXPECT_TRUE(itens.repository()->getById(*alho.base.id, true));

    // A patch: sent, and the answered items stored here.
    ProdComplementoItemDto mudado = *lido;
    mudado.idProdComplementoItemIFood = QStringLiteral("opt-1");
    itemServidor->resposta = {mudado};
    // The path begins with the position of the record's id in "Ids", so 0 refers to "srv-item".
    itens.updatePatch({{QStringLiteral("IdComplementoItemIFood"), "opt-1", QStringLiteral("srv-item"), std::nullopt}});
    EXPECT_EQ(itemServidor->log.back(),
              QStringLiteral(R"({"Ids":["srv-item"],"JsonPatchDocument":[{"op":"replace","path":"0/IdComplementoItemIFood",)"
                             R"("value":"opt-1"}]})"));
    EXPECT_EQ(itens.repository()->getById(QStringLiteral("srv-item"))->idProdComplementoItemIFood, QStringLiteral("opt-1"));
}

// Converts a group to its store and back, with one live item and one deleted item.
TEST_F(ProdComplementoTest, TheStoresRoundTripTheGroupWithItsRemovedItems)
{
    ProdComplementoDto c = complemento(QStringLiteral("Bordas"), idSubgrupoGeral(), {item("A", 2), item("B", 3, true)}, 2, 3,
                                       EnumTipoComplemento::borda);
    c.base.id = QStringLiteral("c1");
    c.idProdComplementoIFood = QStringLiteral("opt");
    auto store = ComplementoStoreFactory::fromDto(c);
    EXPECT_TRUE(store->ativaLimiteMinimo());
    EXPECT_TRUE(store->ativaLimiteMaximo());
    EXPECT_FALSE(store->selecionado());
    // Stays empty although item A is live: building the store from a DTO does not fill this list.
    EXPECT_TRUE(store->itensAtivos.items().empty());
    const ProdComplementoDto volta = store->toDto();
    EXPECT_EQ(volta.base.id, QStringLiteral("c1"));
    EXPECT_EQ(volta.nome, c.nome);
    EXPECT_EQ(volta.tipoComplemento, EnumTipoComplemento::borda);
    EXPECT_EQ(volta.idProdComplementoIFood, QStringLiteral("opt"));
    // The deleted item has to come back too, with its price and deletion time; if the store
    // dropped it, a later save could not pass the deletion on.
    ASSERT_EQ(volta.itens.size(), 2);
    EXPECT_EQ(volta.itens[1].preco, 3);
    EXPECT_TRUE(volta.itens[1].base.dataHoraDeletado);
    // The flag follows the current value: true at 2 and false at 1, with no further call in
    // between.
    store->limiteMinimo = 1;
    EXPECT_FALSE(store->ativaLimiteMinimo());
}

}  // namespace
