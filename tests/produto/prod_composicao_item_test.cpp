/*
 * Exercises the links that tie a multi-flavour product to the products it offers as flavours:
 * saving, reading, retiring and tagging them with iFood topping ids. Links go through the service
 * to a local repository, which also works with the fixture's product repository to supply the
 * flavour. Without ativarBase() writes stay local; after it, a server double is called first and
 * its answer is stored. Some rules are enforced by the database itself, so tests also change rows
 * with plain SQL and then look at the result through the service.
 */
#include <gtest/gtest.h>

#include "catalogo_fixture.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "shared/repositories/json_patch_document.h"

using namespace catalogo_teste;

namespace {

// Plays the centralised base for links. Every call passes through receber, so the hook, the log
// and the refusal behave alike for all three operations.
class ComposicaoServidor : public IProdComposicaoItemSincService {
public:
    QStringList log;
    bool recusar = false;
    std::vector<ProdComposicaoItemDto> resposta;
    // Runs while a call is in progress, which lets a test look at the local database at that very
    // moment.
    std::function<void()> aoReceber;

    ProdComposicaoItemDto post(const ProdComposicaoItemDto& l) override
    {
        receber(QStringLiteral("post"));
        ProdComposicaoItemDto copia = l;
        // The call has already been logged, so the first one gets number 1. Refused calls count as
        // well: one refusal followed by a success gives "srv-link-2".
        copia.base.id = QStringLiteral("srv-link-%1").arg(log.size());
        copia.base.dataHoraCriado = QDateTime(QDate(2026, 4, 1), QTime(12, 0));
        // The answer names the flavour by id only.
        auto so = std::make_shared<ProdutoDto>();
        // Reads the flavour without a check, so a link must have one by the time it gets here.
        so->base.id = l.produtoItem->base.id;
        copia.produtoItem = so;
        return copia;
    }
    ProdComposicaoItemDto put(const ProdComposicaoItemDto& l) override
    {
        receber(QStringLiteral("put"));
        return l;
    }
    std::vector<ProdComposicaoItemDto> updatePatch(const JsonPatchDocument& d) override
    {
        receber(QString::fromStdString(d.toJson().dump()));
        return resposta;
    }

private:
    // The hook comes first and the refusal last, so a refused call is still observed and logged.
    void receber(const QString& o)
    {
        if (aoReceber) aoReceber();
        log << o;
        if (recusar) throw AppException(QStringLiteral("Servidor indisponível"));
    }
};

class ProdComposicaoItemTest : public CatalogoFixture {
protected:
    // Takes the product repository from the base class, which is constructed before these members.
    std::shared_ptr<ProdComposicaoItemRepositoryLocal> repo = std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos);
    std::shared_ptr<ComposicaoServidor> servidor = std::make_shared<ComposicaoServidor>();
    ProdComposicaoItemService service{repo, servidor};

    // Builds an unsaved link with no id. The flavour is copied into a product of its own, so later
    // changes to the link do not reach the argument.
    static ProdComposicaoItemDto link(const ProdutoDto& composto, const ProdutoDto& sabor)
    {
        ProdComposicaoItemDto l;
        l.idProdutoComposto = composto.base.id;
        l.produtoItem = std::make_shared<ProdutoDto>(sabor);
        l.qtd = 1.0;
        return l;
    }
    ProdComposicaoItemDto salvo(const ProdutoDto& composto, const ProdutoDto& sabor)
    {
        ProdComposicaoItemDto l = link(composto, sabor);
        service.saveOrUpdate(l);
        return l;
    }
    ProdutoDto multi(const QString& nome) { return produto(nome, 0, {}, EnumTipoProdutoComposicao::multissabor); }
    static QStringList sabores(const std::vector<ProdComposicaoItemDto>& ls)
    {
        QStringList n;
        // A link without a flavour shows as "-" and a flavour without a name as "?", so the two
        // cases stay apart in a failed comparison.
        for (const auto& l : ls) n << (l.produtoItem ? l.produtoItem->descricao.value_or(QStringLiteral("?")) : QStringLiteral("-"));
        return n;
    }
    // Counts in the table itself, because the reads also drop links whose flavour is deleted and
    // would hide a link left live.
    int vivos(const QString& idComposto)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM prod_composicao_item WHERE id_produto_composto = ? AND "
                                     "data_hora_deletado IS NULL"),
                      {idComposto});
    }
};

// Follows three flavours through the sale read, then deletes one and looks at the link from both
// ends.
TEST_F(ProdComposicaoItemTest, TheFlavoursComeInFullSortedByNameAndADeletedFlavourIsNoLongerOffered)
{
    const ProdutoDto pizza = multi(QStringLiteral("Pizza grande"));
    const ProdutoDto agua = produto(QStringLiteral("Água de coco"), 30);
    const ProdutoDto abacaxi = produto(QStringLiteral("abacaxi"), 32);
    const ProdutoDto banana = produto(QStringLiteral("Banana"), 28);
    for (const ProdutoDto* p : {&agua, &abacaxi, &banana}) salvo(pizza, *p);

    auto lidos = service.getSaboresParaVenda(*pizza.base.id);
    // The order ignores case and accents. Sorting by character code would give "Banana",
    // "abacaxi", "Água de coco" instead.
    EXPECT_EQ(sabores(lidos), (QStringList{"abacaxi", "Água de coco", "Banana"}));
    EXPECT_EQ(lidos[0].produtoItem->precoVenda, 32);
    EXPECT_EQ(lidos[0].qtd, 1.0);
    EXPECT_EQ(lidos[0].idProdutoComposto, pizza.base.id);

    ProdutoDto b = banana;
    produtos->deleteRecord(b);
    EXPECT_EQ(sabores(service.getByProdutoComposicao(*pizza.base.id)), (QStringList{"abacaxi", "Água de coco"}));
    // Seen from the flavour's side, the retired link is still returned but without its product, so
    // callers must check the pointer before using it.
    const auto usos = service.getByProdutoItemComposicao(*banana.base.id);
    ASSERT_EQ(usos.size(), 1u);
    EXPECT_TRUE(usos[0].base.dataHoraDeletado);
    EXPECT_FALSE(usos[0].produtoItem);

    // A live link whose flavour was deleted without the trigger is left out all the same.
    db().execute(QStringLiteral("UPDATE prod_composicao_item SET data_hora_deletado = NULL"));
    EXPECT_EQ(sabores(service.getByProdutoComposicao(*pizza.base.id)), (QStringList{"abacaxi", "Água de coco"}));

    const ProdutoDto vazia = multi(QStringLiteral("Pizza vazia"));
    // The sale read treats an empty result as an error, whereas the plain read by product returns
    // an empty list.
    EXPECT_EQ(falha([&] { service.getSaboresParaVenda(*vazia.base.id); }),
              QStringLiteral("Nenhum sabor cadastrado para este multissabor."));
}

// Covers the rule against nesting and what happens to links when a product changes type.
TEST_F(ProdComposicaoItemTest, LinksFollowTheirProductsAndAFlavourCannotTakeFlavours)
{
    const ProdutoDto a = produto(QStringLiteral("A"), 10);
    const ProdutoDto b = multi(QStringLiteral("B"));
    const ProdComposicaoItemDto bComA = salvo(b, a);
    ProdComposicaoItemDto aComB = link(a, b);
    // A is already a flavour of B, so it may not take flavours itself.
    EXPECT_EQ(falha([&] { service.saveOrUpdate(aComB); }), QStringLiteral("Já existe um multissabor utilizando este produto."));
    EXPECT_TRUE(aComB.base.isNew());
    ProdComposicaoItemDto retirado = bComA;
    service.deleteRecord(retirado);
    // The same object is accepted once the blocking link is retired: only live links count.
    EXPECT_EQ(falha([&] { service.saveOrUpdate(aComB); }), QString());

    // Back to a plain product: its links are retired, also while the base is active.
    const ProdutoDto c = produto(QStringLiteral("C"), 10);
    const ProdutoDto d = multi(QStringLiteral("D"));
    salvo(d, c);
    baseNaTabela(true);
    // The type is changed by SQL, without the service, so it must be the database that retires the
    // links.
    db().execute(QStringLiteral("UPDATE produto SET tipo_produto_composicao = 1 WHERE id_produto = ?"), {*d.base.id});
    EXPECT_EQ(vivos(*d.base.id), 0);
    // The retired link still shows in the read by flavour, which does not filter by deletion time.
    EXPECT_EQ(service.getByProdutoItemComposicao(*c.base.id).size(), 1u);

    ProdComposicaoItemDto semSabor;
    semSabor.idProdutoComposto = d.base.id;
    EXPECT_EQ(falha([&] { service.saveOrUpdate(semSabor); }), QStringLiteral("Informe o produto do sabor do multissabor."));
}

// Checks the pure comparison between chosen and stored links, with no database involved.
TEST_F(ProdComposicaoItemTest, TheLinksToRetireAreTheStoredFlavoursNoLongerChosen)
{
    const auto com = [](const QString& idSabor) {
        ProdComposicaoItemDto l;
        l.base.id = QStringLiteral("link-") + idSabor;
        l.produtoItem = std::make_shared<ProdutoDto>();
        l.produtoItem->base.id = idSabor;
        return l;
    };
    const auto ids = [](const std::vector<ProdComposicaoItemDto>& ls) {
        QStringList n;
        for (const auto& l : ls) n << *l.base.id;
        return n;
    };
    struct Caso {
        std::vector<QString> atuais, gravados;
        QStringList esperado;
    };
    // With X and Y chosen and X and Z stored, only the link to Z has to go; Y is new and is not
    // this function's concern. Nothing chosen retires every stored link, a different order retires
    // none, and nothing stored gives an empty result.
    const std::vector<Caso> casos{
        {{"X", "Y"}, {"X", "Z"}, {"link-Z"}},
        {{}, {"X", "Z"}, {"link-X", "link-Z"}},
        {{"Z", "X"}, {"X", "Z"}, {}},
        {{"X"}, {}, {}},
    };
    for (const Caso& c : casos) {
        std::vector<ProdComposicaoItemDto> atuais, gravados;
        for (const QString& s : c.atuais) atuais.push_back(com(s));
        for (const QString& s : c.gravados) gravados.push_back(com(s));
        // Current links carry ids of their own: only the flavour tells links apart.
        for (auto& a : atuais) a.base.id = QStringLiteral("outro-") + *a.base.id;
        EXPECT_EQ(ids(ProdComposicaoItemService::itensDaComposicaoParaRemover(atuais, gravados)), c.esperado);
    }
}

// Shows that the product and its links are saved together or not at all.
TEST_F(ProdComposicaoItemTest, AProductSaveWritesNewFlavoursAndRetiresDroppedOnesInItsOwnTransaction)
{
    ProdutoDto pizza = multi(QStringLiteral("Pizza"));
    const ProdutoDto x = produto(QStringLiteral("X"), 30);
    const ProdutoDto y = produto(QStringLiteral("Y"), 35);
    const ProdutoDto z = produto(QStringLiteral("Z"), 40);
    const ProdComposicaoItemDto xGravado = salvo(pizza, x);
    salvo(pizza, z);
    const QString horaX =
        db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM prod_composicao_item WHERE id_prod_composicao_item = ?"),
                    {*xGravado.base.id})
            .toString();

    // Repeats the steps of a product save: read the stored links, work out the changes, then write
    // product and links in one transaction. Reading comes first because the changes are the
    // difference between the chosen and the stored links.
    const auto gravar = [&](bool multissabor, std::vector<ProdComposicaoItemDto> atuais, bool falhar) {
        const auto gravados = service.getByProdutoComposicao(*pizza.base.id);
        auto g = service.prepararComposicao(*pizza.base.id, multissabor, atuais, gravados);
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        produtos->updateInTransaction(pizza, txn);
        service.gravarComposicaoInTransaction(g, txn);
        // Thrown after both writes but before the commit, so leaving the scope has to undo them.
        if (falhar) throw AppException(QStringLiteral("falhou depois"));
        txn.commit();
    };
    ProdComposicaoItemDto novoY = link(pizza, y);
    novoY.idProdutoComposto.reset();  // the save gives it the product
    novoY.qtd.reset();
    // Built afresh and without an id, so it can only be matched to the stored link through its
    // flavour.
    const ProdComposicaoItemDto mantidoX = link(pizza, x);

    EXPECT_EQ(falha([&] { gravar(true, {mantidoX, novoY}, true); }), QStringLiteral("falhou depois"));
    // Y was not added and Z was not retired, so both halves of the write were undone.
    EXPECT_EQ(sabores(service.getByProdutoComposicao(*pizza.base.id)), (QStringList{"X", "Z"}));

    gravar(true, {mantidoX, novoY}, false);
    const auto agora = service.getByProdutoComposicao(*pizza.base.id);
    EXPECT_EQ(sabores(agora), (QStringList{"X", "Y"}));
    // The quantity was cleared above, and a link saved without one gets 1.
    EXPECT_EQ(agora[1].qtd, 1.0);
    // A kept flavour is not written again.
    EXPECT_EQ(agora[0].base.id, xGravado.base.id);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM prod_composicao_item "
                                         "WHERE id_prod_composicao_item = ?"),
                          {*xGravado.base.id})
                  .toString(),
              horaX);

    // Plain again: every stored link goes.
    gravar(false, {mantidoX}, false);
    // X goes too, although it was passed as chosen: for a plain product the choice is ignored.
    EXPECT_EQ(vivos(*pizza.base.id), 0);
    EXPECT_TRUE(servidor->log.isEmpty());
}

// Checks the topping ids first as local updates, then as a patch to the base.
TEST_F(ProdComposicaoItemTest, ToppingIdsLocallyAndThroughAPatchWhileTheBaseIsActive)
{
    const ProdutoDto pizza = multi(QStringLiteral("Pizza"));
    ProdComposicaoItemDto x = salvo(pizza, produto(QStringLiteral("X"), 30));
    ProdComposicaoItemDto y = salvo(pizza, produto(QStringLiteral("Y"), 30));
    x.idToppingPizzaIFood = QStringLiteral("top-x");
    y.idToppingPizzaIFood = QStringLiteral("top-y");
    service.updateIdIFood({x, y});
    const auto comTopping = [this] {
        return contar(QStringLiteral("SELECT COUNT(*) FROM prod_composicao_item WHERE id_topping_pizza_ifood IS NOT NULL"));
    };
    EXPECT_EQ(comTopping(), 2);
    // An empty list clears nothing, a list clears just its own links and a call without argument
    // clears the rest, taking the count from 2 to 1 to 0.
    service.removerTodosIdIFood(QStringList{});
    EXPECT_EQ(comTopping(), 2);
    service.removerTodosIdIFood(QStringList{*x.base.id});
    EXPECT_EQ(comTopping(), 1);
    service.removerTodosIdIFood();
    EXPECT_EQ(comTopping(), 0);

    ativarBase();
    // Starts from the stored row, so the server's answer is a complete record and not just the
    // changed field.
    ProdComposicaoItemDto respostaY = *repo->getById(y.base.id);
    respostaY.idToppingPizzaIFood = QStringLiteral("top-y2");
    servidor->resposta = {respostaY};
    y.idToppingPizzaIFood = QStringLiteral("top-y2");
    // A cleared id is sent as an explicit null, which is how the base learns that it is gone.
    x.idToppingPizzaIFood.reset();
    // Both changes travel in one call. The positions must follow the sorted ids, not the order of
    // this list.
    service.updateIdIFood({y, x});
    // Operations sorted by record id, each at its position.
    const bool xPrimeiro = *x.base.id < *y.base.id;
    // The ids are generated, so which one sorts first is not known beforehand; the position in the
    // path is 0 or 1 accordingly.
    const QString opX = QStringLiteral(R"({"op":"replace","path":"%1/IdToppingPizzaIFood","value":null})").arg(xPrimeiro ? 0 : 1);
    const QString opY = QStringLiteral(R"({"op":"replace","path":"%1/IdToppingPizzaIFood","value":"top-y2"})").arg(xPrimeiro ? 1 : 0);
    // One arg call with four strings replaces all markers in a single pass, so text already
    // inserted is not searched for markers again.
    const QString esperado = QStringLiteral(R"({"Ids":["%1","%2"],"JsonPatchDocument":[%3,%4]})")
                                 .arg(xPrimeiro ? *x.base.id : *y.base.id, xPrimeiro ? *y.base.id : *x.base.id,
                                      xPrimeiro ? opX : opY, xPrimeiro ? opY : opX);
    ASSERT_EQ(servidor->log.size(), 1);
    EXPECT_EQ(servidor->log[0], esperado);
    EXPECT_EQ(repo->getById(y.base.id)->idToppingPizzaIFood, QStringLiteral("top-y2"));
}

// Takes one link through a missing sync service, a refusal, an accepted save and a retirement.
TEST_F(ProdComposicaoItemTest, WithTheBaseActiveALinkGoesThereFirstAndAFailedCallWritesNothing)
{
    const ProdutoDto pizza = multi(QStringLiteral("Pizza"));
    const ProdutoDto x = produto(QStringLiteral("X"), 30);
    ativarBase();
    ProdComposicaoItemService semServico(repo);
    ProdComposicaoItemDto l = link(pizza, x);
    EXPECT_EQ(falha([&] { semServico.saveOrUpdate(l); }),
              QStringLiteral("A sincronização dos sabores com a base centralizada não está disponível. O multissabor não foi salvo."));
    servidor->recusar = true;
    EXPECT_EQ(falha([&] { service.saveOrUpdate(l); }), QStringLiteral("Servidor indisponível"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_composicao_item")), 0);
    servidor->recusar = false;

    // Proves the order: while the server is being called, the link is not yet in the local table.
    // The hook stays set until it is cleared, and the retirement below would trip it because one
    // row exists by then.
    servidor->aoReceber = [this] { EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_composicao_item")), 0); };
    service.saveOrUpdate(l);
    // Number 2, because the refused call was logged before this one.
    EXPECT_EQ(l.base.id, QStringLiteral("srv-link-2"));
    EXPECT_EQ(l.produtoItem->descricao, QStringLiteral("X"));  // the flavour in full stays with the record
    const auto lidos = service.getByProdutoComposicao(*pizza.base.id);
    ASSERT_EQ(lidos.size(), 1u);
    // The creation time is the server's, not the moment of the local write.
    EXPECT_EQ(lidos[0].base.dataHoraCriado, QDateTime(QDate(2026, 4, 1), QTime(12, 0)));

    // A retired link is sent too.
    servidor->aoReceber = nullptr;
    ProdComposicaoItemDto retirar = lidos[0];
    service.deleteRecord(retirar);
    // The link already has an id, so its retirement goes out as a put.
    EXPECT_EQ(servidor->log.back(), QStringLiteral("put"));
    EXPECT_TRUE(service.getByProdutoComposicao(*pizza.base.id).empty());
}

}  // namespace
