/*
 * Drives the label scale service against the fake centralised base and checks both sides after
 * each save: the requests and records the base holds, and the rows of the local database. The
 * fixture binds the sync services, builds the service on top of them and signs in. The tests then
 * cover the settings row, the refusals when products are chosen, and a choice that succeeds.
 * Counts of requests are compared with a value taken just before the call, or with the total for
 * the test, so an added request can break them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cadastros_completos.h"
#include "modules/administrativo/config_balanca_etiquetadora/services/config_balanca_etiquetadora_service.h"
#include "modules/administrativo/config_balanca_etiquetadora/stores/config_balanca_etiquetadora_store.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades_impl.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "modules/produto/services/produto_service.h"
#include "shared/module/injector.h"
#include "sinc_motor_support.h"

using namespace sinc_test;
using test_support::FalhaFake;

namespace {

// The label scale's settings and product choice with the centralised base active, through the
// sync services the root module binds.
class SincBalancaEtiquetadoraTest : public SincMotorBaseTest {
protected:
    // The order matters: the parent creates the queue and the fake base, `ligar` binds the
    // services, and only then can `injector.get` hand them to the constructors. The folder is
    // passed as a callback on the fixture, which owns `servico` and so outlives it.
    void SetUp() override
    {
        SincMotorBaseTest::SetUp();
        ServicosEntidades::ligar(injector, ServicosEntidades::criar(fila, nullptr));
        servico = std::make_shared<ConfigBalancaEtiquetadoraService>(
            std::make_shared<ConfigBalancaEtiquetadoraRepositoryLocal>(), injector.get<IConfigBalancaEtiquetadoraSincService>(),
            std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), injector.get<IProdutoSincService>()),
            [this] { return workDir(); });
        entrar();
    }
    // Counts every row with no filter, so a row that was only marked as deleted would still be
    // counted.
    int linhas() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM config_balanca_etiquetadora")).toInt(); }

    Injector injector;
    std::shared_ptr<ConfigBalancaEtiquetadoraService> servico;
};

}  // namespace

// One record goes through a failed creation, a successful creation and an update. The id comes
// from the default settings before the first save and stays the same throughout, which lets the
// second POST repeat the first and the PUT find the same record.
TEST_F(SincBalancaEtiquetadoraTest, ANewRowIsPostedAnExistingOnePutAndAnAnswerWithoutTheRecordStoresNothing)
{
    ConfigBalancaEtiquetadoraDto d = ConfigBalancaEtiquetadoraStoreFactory::padrao()->toDto();
    d.habilitadoBalancaEtiquetadora = true;
    d.modeloBalancaEtiquetadora = EnumModeloBalancaEtiquetadora::urano;
    const QString id = *d.base.id;

    // The server's answer carries no record: its error, and nothing stored here.
    base->falhar({std::nullopt, "POST", "configBalancaEtiquetadora", false, FalhaFake::status(200, R"({"data":null})")});
    EXPECT_FALSE(falha([&] { servico->saveOrUpdate(d); }).isEmpty());
    EXPECT_EQ(linhas(), 0);

    const ConfigBalancaEtiquetadoraDto salvo = servico->saveOrUpdate(d);
    // The failed attempt counts too, because it reached the base: one POST with the empty answer
    // and one that succeeded. The prepared failure served only the first of them.
    EXPECT_EQ(pedidos("POST", "configBalancaEtiquetadora"), 2u);
    EXPECT_EQ(linhas(), 1);
    // The stored row takes the base fields the server answered.
    EXPECT_EQ(salvo.base.id, id);
    EXPECT_TRUE(salvo.base.dataHoraCriado.has_value());
    const std::optional<std::string> guardado = base->registro("config_balanca_etiquetadora", id.toStdString());
    ASSERT_TRUE(guardado);
    const auto json = nlohmann::json::parse(*guardado);
    // Enums travel as numbers: `urano` is 4 here, and `Peso` is 0 further down.
    EXPECT_EQ(json.at("modeloBalancaEtiquetadora"), 4);
    EXPECT_EQ(json.at("habilitadoBalancaEtiquetadora"), true);

    // Starts from the stored row instead of `d`, so the update carries the base fields that came
    // back with the creation.
    ConfigBalancaEtiquetadoraDto outra = *servico->getFirst();
    outra.modoUtilizacao = EnumModoUtilizacaoBalancaEtiquetadora::Peso;
    outra.casasDecimais = 3;
    servico->saveOrUpdate(outra);
    // Adds up both possible addresses, with and without the id in the path. The test accepts
    // either, but requires exactly one PUT in total.
    EXPECT_EQ(pedidos("PUT", "configBalancaEtiquetadora/" + id.toStdString()) + pedidos("PUT", "configBalancaEtiquetadora"), 1u);
    EXPECT_EQ(nlohmann::json::parse(*base->registro("config_balanca_etiquetadora", id.toStdString())).at("modoUtilizacao"), 0);
    EXPECT_EQ(servico->getFirst()->casasDecimais, 3);
    EXPECT_EQ(linhas(), 1);
}

// In the first call a valid product comes before the one without an id, and still no request
// leaves, so the whole list is checked before anything is sent. The second call shows the body of
// the single PATCH.
TEST_F(SincBalancaEtiquetadoraTest, TheProductChoiceIsOnePatchOfTheFlagAndAProductWithoutIdIsRefusedBeforeIt)
{
    ProdutoDto a;
    a.base.id = QStringLiteral("produto-a");
    a.codigoProdutoBalancaEtiquetadoraHabilitado = true;
    ProdutoDto b;
    b.base.id = QStringLiteral("produto-b");
    b.codigoProdutoBalancaEtiquetadoraHabilitado = false;
    ProdutoDto semId;
    semId.descricao = QStringLiteral("Sem id");
    const size_t antes = base->requests().size();
    EXPECT_EQ(falha([&] { servico->salvarProdutosBalancaEtiquetadora({a, semId}); }),
              QStringLiteral("O produto \"Sem id\" não tem identificador."));
    EXPECT_EQ(base->requests().size(), antes);

    // Products the server does not hold: the one request is refused and its error reaches the caller.
    EXPECT_FALSE(falha([&] { servico->salvarProdutosBalancaEtiquetadora({a, b}); }).isEmpty());
    const auto feitos = base->requests();
    // Must stop the test on failure, since `back()` below needs a request to be there. One more
    // than before also means that the refused PATCH was not repeated.
    ASSERT_EQ(feitos.size(), antes + 1);
    EXPECT_EQ(feitos.back().method, "PATCH");
    const auto corpo = nlohmann::json::parse(feitos.back().body);
    // A braced list of two plain strings makes a JSON array; nlohmann builds an object only when
    // each element is itself a pair that starts with a string.
    EXPECT_EQ(corpo.at("Ids"), (nlohmann::json{"produto-a", "produto-b"}));
    ASSERT_EQ(corpo.at("JsonPatchDocument").size(), 2u);
    // The number before the slash is the position in `Ids`: 0 is `produto-a` and 1 is `produto-b`.
    // The order of the two lists has to match.
    EXPECT_EQ(corpo["JsonPatchDocument"][0].at("path"), "0/CodigoProdutoBalancaEtiquetadoraHabilitado");
    EXPECT_EQ(corpo["JsonPatchDocument"][0].at("value"), true);
    EXPECT_EQ(corpo["JsonPatchDocument"][1].at("path"), "1/CodigoProdutoBalancaEtiquetadoraHabilitado");
    EXPECT_EQ(corpo["JsonPatchDocument"][1].at("value"), false);
}

TEST_F(SincBalancaEtiquetadoraTest, TheProductChoiceChangesTheFlagsOnTheBaseAndThenHere)
{
    using namespace cadastros_completos;
    base->registrarEndpoint("grupos", "prod_grupo");
    base->guardar("prod_unidade", "unidade-1", UnidadeContract(unidade(), kOutro).toJson().dump());
    ProdGrupoDto g = grupo();
    // The stored group goes without its add-on groups; each product below brings its own,
    // `produto-0-comp-1` and `produto-1-comp-1`.
    g.prodSubgrupos[0].complementos.reset();
    base->guardar("prod_grupo", "grupo-1", GrupoContract(g, kOutro).toJson().dump());
    auto servicos = ServicosEntidades::criar(fila, nullptr);
    std::vector<ProdutoDto> escolha;
    for (int k = 0; k < 2; ++k) {
        ProdutoDto p = produto(kOutro, QStringLiteral("produto-%1").arg(k));
        p.codigoProduto = 100 + k;
        p.codigoProdutoBalancaEtiquetadora = 1000 + k;
        // Both sides start with the flag off for product 0 and on for product 1. The choice
        // reverses it after the saves, so each product has to change and a call that did nothing
        // would fail.
        p.codigoProdutoBalancaEtiquetadoraHabilitado = k == 1;
        // Nothing in this test stores `ponto-1`, so the products drop their reference to it.
        p.pontoImpressao.reset();
        int n = 0;
        // Gives each barcode its own value: "7", the product padded to six digits, then the
        // counter. Product 1 gets 70000011 and 70000012.
        for (ProdCodBarrasDto& b : p.codigosBarras) b.codigoBarra = QStringLiteral("7%1%2").arg(k, 6, 10, QLatin1Char('0')).arg(++n);
        base->guardar("produto", p.base.id->toStdString(), ProdutoContract(p, kOutro).toJson().dump());
        // Here too, as the base has it: the choice is made among the local products.
        servicos->impl().produtos->antesDeSalvar(p);
        ProdutoRepositoryLocal().save(p, true);
        p.codigoProdutoBalancaEtiquetadoraHabilitado = k == 0;
        escolha.push_back(p);
    }
    const size_t antes = pedidos("PATCH", "produtos");
    servico->salvarProdutosBalancaEtiquetadora(escolha);
    EXPECT_EQ(pedidos("PATCH", "produtos"), antes + 1);
    for (int k = 0; k < 2; ++k) {
        const std::string id = "produto-" + std::to_string(k);
        const auto guardado = base->registro("produto", id);
        ASSERT_TRUE(guardado) << id;
        EXPECT_EQ(nlohmann::json::parse(*guardado).at("codigoProdutoBalancaEtiquetadoraHabilitado"), k == 0) << id;
        // The records the base answered are the ones stored here.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT codigo_produto_balanca_etiquetadora_habilitado FROM produto WHERE id_produto = ?"),
                             {QString::fromStdString(id)})
                      .toInt(),
                  k == 0 ? 1 : 0)
            << id;
    }
    // Only products with the flag on are listed, so product 1, on before the choice, has to be
    // gone.
    const auto lidos = servico->getProdutosBalancaEtiquetadora();
    ASSERT_EQ(lidos.size(), 1u);
    EXPECT_EQ(lidos[0].base.id, QStringLiteral("produto-0"));
}
