// The print point screens: list, registration with its products, the kitchen display link, and
// the print step's way to a failing point.
#include <QCheckBox>
#include <QComboBox>
#include <mutex>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "component_test.h"
#include "fake_http_server.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/impressora_config/components/impressora_conexao_widgets.h"
#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_busca_controller.h"
#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_cadastro_controller.h"
#include "modules/administrativo/ponto_impressao_config/pages/ponto_impressao_config_busca_page.h"
#include "modules/administrativo/ponto_impressao_config/pages/ponto_impressao_config_cadastro_page.h"
#include "modules/administrativo/ponto_impressao_config/ponto_impressao_config_module.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/administrativo/ponto_impressao_config/stores/ponto_impressao_config_store.h"
#include "modules/produto/services/produto_service.h"
#include "shared/api/api_exception.h"
#include "shared/api/api_log.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/comprovante/ponto_impressao_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;
using Json = nlohmann::ordered_json;

namespace {

// Stands for a centralised base that is switched on. A test installs it only for the part that
// needs it; without it the services work against the local database alone.
class BaseLigadaTelas : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return BaseCentralizadaContext::kIdDispositivoPadrao; }
};

// The centralised base of the print points: stores what it is sent; the unlink may fail.
class SincPontosTelas : public IPontoImpressaoConfigSincService {
public:
    PontoImpressaoConfigDto post(const PontoImpressaoConfigDto& p) override { return guardar(QStringLiteral("post"), p); }
    PontoImpressaoConfigDto put(const PontoImpressaoConfigDto& p) override
    {
        // Thrown before guardar runs, so a failed put leaves no entry in chamadas.
        if (falharPut) throw ApiException(QStringLiteral("Falha na nuvem."), 500);
        return guardar(QStringLiteral("put"), p);
    }
    std::optional<PontoImpressaoConfigDto> desvincularMonitorKds(const QString& id) override
    {
        // Recorded before the possible failure, unlike put, so a refused unlink still shows up in
        // chamadas.
        chamadas << QStringLiteral("desvincular ") + id;
        if (falharDesvincular) throw ApiException(QStringLiteral("Servidor indisponível."), 503);
        return std::nullopt;
    }
    // Calls in the order they came: "post", "put", or "desvincular " followed by the id. Tests
    // clear it when they want to look at later calls alone.
    QStringList chamadas;
    bool falharPut = false;
    bool falharDesvincular = false;

private:
    // Works on its own copy and fills the creation date only when it is missing, so a point that
    // already has one comes back with the same date.
    PontoImpressaoConfigDto guardar(const QString& verbo, PontoImpressaoConfigDto p)
    {
        chamadas << verbo;
        if (!p.base.dataHoraCriado) p.base.dataHoraCriado = QDateTime::currentDateTime();
        return p;
    }
};

// Gives products back unchanged and keeps the patch documents, so a test can count both the
// documents sent and the operations inside them.
class SincProdutosTelas : public IProdutoSincService {
public:
    ProdutoDto post(const ProdutoDto& p) override { return p; }
    ProdutoDto put(const ProdutoDto& p) override { return p; }
    std::vector<ProdutoDto> updatePatch(const JsonPatchDocument& d) override
    {
        documentos.push_back(d);
        return {};
    }
    std::vector<JsonPatchDocument> documentos;
};

// A null pointer, meaning the task succeeded, gives an empty text, and so does an AppException
// without a message. Other exception types are not caught here and fail the test.
QString textoDoErro(std::exception_ptr e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    }
    return QString();
}

}  // namespace

// Runs the real services and controllers on a local database, with fakes for the two sync services
// and for what the page would supply. The lambdas given to the controller write into the fields at
// the end, which the tests then read.
class PontoImpressaoTelasTest : public ComponentTest {
protected:
    // The database is closed and the creation batch reset before any service is built, so neither
    // a connection nor a batch from an earlier test is carried over. produtos comes before pontos,
    // and pontos before lista, because each is passed to the next.
    void SetUp() override
    {
        ComponentTest::SetUp();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), sincProdutos);
        pontos = std::make_shared<PontoImpressaoConfigService>(std::make_shared<PontoImpressaoConfigRepositoryLocal>(), sinc, produtos);
        lista = std::make_shared<PontoImpressaoConfigBuscaController>(pontos, nullptr, PontoImpressaoConfigModule::rotaConfiguracoes());
    }
    void TearDown() override
    {
        // The context is installed for the whole process. Left in place, it would make the next
        // test run with an active base.
        BaseCentralizadaContext::install(nullptr);
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    // Builds the point through the store, as the registration screen does, and returns the record
    // that saveOrUpdate gives back, so callers can use its id. By default printing is off and
    // server and port are empty.
    PontoImpressaoConfigDto ponto(const QString& nome, bool impressao = false, const QString& servidor = QString(),
                                  const QString& porta = QString())
    {
        auto s = PontoImpressaoConfigStoreFactory::novo();
        s->setDescricao(nome);
        s->setServidor(servidor);
        s->setPorta(porta);
        s->setImpressaoHabilitada(impressao);
        PontoImpressaoConfigDto d = s->toDto();
        return pontos->saveOrUpdate(d);
    }
    // Saves straight through produtos->produtos() instead of the service's own save, so preparing
    // a product is not part of what a test measures. Passing no idPonto leaves the product without
    // a print point.
    ProdutoDto produto(const QString& descricao, const std::optional<QString>& idPonto)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        auto db = SQFLiteHelper::getDb();
        // Unit, group and subgroup are borrowed from whatever row comes first, so the newly
        // created database must hold at least one of each.
        p.prodUnidade->base.id = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade LIMIT 1")).toString();
        p.prodGrupo->base.id = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        p.prodSubgrupo->base.id = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        if (idPonto) {
            // Only the id of the point is filled in; that is the part pontoDoProduto later reads
            // back from the product's row.
            p.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
            p.pontoImpressao->base.id = idPonto;
        }
        produtos->produtos()->save(p);
        return p;
    }
    // Reads the column itself, so the checks see what was stored and not what a product object in
    // memory still says. A null column becomes nullopt, meaning the product is bound to no point.
    std::optional<QString> pontoDoProduto(const ProdutoDto& p)
    {
        const QVariant v = SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT id_config_ponto_impressao FROM produto WHERE id_produto = ?"),
                                                          {*p.base.id});
        return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    }
    // Builds a controller whose outside helpers are lambdas over the fixture. They capture this
    // and read substituir and contexto when called, so a test may change either one after the
    // controller exists. The record is opened here, but load() is left to the tests that need the
    // product lists.
    std::shared_ptr<PontoImpressaoConfigCadastroController> cadastro(const std::optional<PontoImpressaoConfigDto>& dto,
                                                                     bool podeDeletar = true)
    {
        PontoImpressaoConfigCadastroController::Dependencias d;
        d.service = pontos;
        d.lista = lista;
        d.configComprovantes = std::make_shared<ConfigComprovantesService>();
        d.coletaDados = [this](const PontoImpressaoConfigDto&, int n) { usos << n; };
        // Stands in for the replacement question: it notes the names it was asked about and
        // answers with substituir. The products come by value, so the coroutine keeps its own
        // copy.
        d.confirmarSubstituicao = [this](std::vector<ProdutoDto> outros) -> QCoro::Task<bool> {
            for (const ProdutoDto& p : outros) perguntados << p.descricao.value_or(QString());
            co_return substituir;
        };
        d.contextoVinculacao = [this] { return contexto; };
        d.fechar = [this] { ++fechou; };
        d.listarProdutos = [this] { return produtos->getAll(); };
        auto c = std::make_shared<PontoImpressaoConfigCadastroController>(std::move(d));
        c->abrir(dto, podeDeletar);
        return c;
    }
    // Runs a task to its end while the event loop keeps turning, and returns its error. Null means
    // success, hence the ASSERT_FALSE around calls that must work. The task's own result is
    // dropped; tests that need it use startTask directly.
    template <typename T>
    std::exception_ptr executar(QCoro::Task<T> task)
    {
        auto out = startTask(std::move(task));
        EXPECT_TRUE(waitUntil([&] { return out->done; }, 10000));
        return out->error;
    }
    // Pairs each product with its checkbox state. Unchecked rows matter too: they are how a test
    // says that a product was let go.
    static ProdutoSelecionarLista linhas(std::initializer_list<std::pair<ProdutoDto, bool>> l)
    {
        ProdutoSelecionarLista out;
        for (const auto& [p, sel] : l) out.push_back(std::make_shared<ProdutoSelecionarStore>(p, false, sel));
        return out;
    }

    // Both fakes exist from construction on, because SetUp passes them to the services.
    std::shared_ptr<SincPontosTelas> sinc = std::make_shared<SincPontosTelas>();
    std::shared_ptr<SincProdutosTelas> sincProdutos = std::make_shared<SincProdutosTelas>();
    std::shared_ptr<ProdutoService> produtos;
    std::shared_ptr<PontoImpressaoConfigService> pontos;
    std::shared_ptr<PontoImpressaoConfigBuscaController> lista;
    ContextoVinculacaoMonitorKds contexto;
    // One entry for each call of coletaDados, holding the number of products it was given.
    QList<int> usos;
    QStringList perguntados;
    // The answer the fake question gives; true lets products move here from another point.
    bool substituir = true;
    int fechou = 0;
};

TEST_F(PontoImpressaoTelasTest, ListSortsFoldedNamesOnTheWorkerAndSearchesEveryWordInNameServerOrPort)
{
    // The insertion order differs from the expected order, so the list must really sort. Without
    // case folding "bar" would come after "Cozinha", since capitals sort first. "Édio" ends up
    // last either way; its accent is tested by the search for "edio".
    ponto(QStringLiteral("Édio"));
    ponto(QStringLiteral("bar"), true, QStringLiteral("10.0.0.7"), QStringLiteral("9100"));
    ponto(QStringLiteral("Cozinha"), true, QStringLiteral("10.0.0.8"), QStringLiteral("9101"));
    ponto(QStringLiteral("Adega"));
    auto out = startTask(lista->fetch());
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_FALSE(out->error);
    const std::vector<PontoImpressaoConfigDto> todos = *out->value;
    QStringList nomes;
    for (const auto& p : todos) nomes << *p.descricao;
    EXPECT_EQ(nomes, QStringList({"Adega", "bar", "Cozinha", "Édio"}));

    struct Caso {
        QString busca;
        QStringList esperados;
    };
    // Each word has to be found, but the words may match different fields. "10.0.0 9101" matches
    // bar and Cozinha by server, and the port leaves Cozinha. "COZ  9100" finds nothing, because
    // Cozinha uses 9101 and bar lacks "coz". A blank search keeps the whole list.
    const Caso casos[] = {
        {QString(), {"Adega", "bar", "Cozinha", "Édio"}},
        {QStringLiteral("   "), {"Adega", "bar", "Cozinha", "Édio"}},
        {QStringLiteral("edio"), {"Édio"}},
        {QStringLiteral("10.0.0 9101"), {"Cozinha"}},
        {QStringLiteral("COZ  9100"), {}},
        {QStringLiteral("ba 9100"), {"bar"}},
    };
    for (const Caso& c : casos) {
        QStringList achados;
        for (const auto& p : lista->where(todos, c.busca)) achados << *p.descricao;
        EXPECT_EQ(achados, c.esperados) << c.busca.toStdString();
    }
}

TEST_F(PontoImpressaoTelasTest, RowsShowServerOnlyWhilePrintingAndTheBadgeForPrintingOrALinkedDisplay)
{
    struct Caso {
        bool impressao, kds;
        std::optional<QString> vinculo;
        QString subtitulo;
        bool habilitado;
    };
    // The badge needs printing, or the display switch together with a link. The third and fourth
    // rows have just one of those two and stay without it.
    const Caso casos[] = {
        {false, false, std::nullopt, QString(), false},
        {true, false, std::nullopt, QStringLiteral("Servidor: 10.0.0.9:9100"), true},
        {false, true, std::nullopt, QString(), false},
        {false, false, QStringLiteral("v1"), QString(), false},
        {false, true, QStringLiteral("v1"), QString(), true},
    };
    for (const Caso& c : casos) {
        PontoImpressaoConfigDto p;
        p.descricao = QStringLiteral("Bar");
        // Server and port are filled in for each case, so an empty subtitle comes from printing
        // being off and not from missing data.
        p.servidor = QStringLiteral("10.0.0.9");
        p.porta = QStringLiteral("9100");
        p.impressaoHabilitada = c.impressao;
        p.monitorKdsHabilitado = c.kds;
        p.monitorKdsIdVinculacao = c.vinculo;
        EXPECT_EQ(PontoImpressaoConfigBuscaPage::tile(p).subtitle, c.subtitulo);
        EXPECT_EQ(PontoImpressaoConfigBuscaPage::habilitado(p), c.habilitado) << c.impressao << c.kds;
    }
    PontoImpressaoConfigDto semNome;
    EXPECT_EQ(PontoImpressaoConfigBuscaPage::letra(semNome), QString());
    // Qt treats a null and an empty string as equal, so the comparison above cannot tell them
    // apart. This check can.
    EXPECT_FALSE(PontoImpressaoConfigBuscaPage::letra(semNome).isNull()) << "an empty circle still shows";
}

TEST_F(PontoImpressaoTelasTest, ProductsAndDeletingFollowWhetherThePointWasSavedAndMayBeDeleted)
{
    const PontoImpressaoConfigDto salvo = ponto(QStringLiteral("Cozinha"));
    struct Caso {
        std::optional<PontoImpressaoConfigDto> dto;
        bool podeDeletar, excluir, produtos;
    };
    // A new point cannot be deleted, yet its products can already be chosen. For a saved point
    // both follow podeDeletar, so a point that may not be deleted has its product choice closed as
    // well.
    const Caso casos[] = {
        {std::nullopt, true, false, true},
        {salvo, true, true, true},
        {salvo, false, false, false},
    };
    for (const Caso& c : casos) {
        auto k = cadastro(c.dto, c.podeDeletar);
        EXPECT_EQ(k->canDelete(), c.excluir);
        EXPECT_EQ(k->produtosHabilitado(), c.produtos);
    }

    auto k = cadastro(std::nullopt);
    const char* esperados[] = {"Nenhum produto selecionado.", "1 produto selecionado.", "2 produtos selecionados."};
    ProdutoDto a = ProdutoDto::novo(), b = ProdutoDto::novo(), x = ProdutoDto::novo();
    // The list has three rows in each round, and n of them are checked: none, then a, then a and
    // b. x is never checked, so the subtitle must count checked rows and not the length of the
    // list.
    for (int n = 0; n < 3; ++n) {
        k->selecionarProdutos(linhas({{a, n >= 1}, {b, n >= 2}, {x, false}}));
        EXPECT_EQ(k->produtosSubtitulo(), QString::fromUtf8(esperados[n]));
    }
    EXPECT_TRUE(k->formChanged);
    // Reset by hand, because the selections above have already marked the form as changed.
    k->formChanged = false;
    k->selecionarProdutos(std::nullopt);
    EXPECT_FALSE(k->formChanged) << "leaving the selection changes nothing";

    // Columns: none gives the width's default, a slider value is truncated.
    k->setTamanhoBobina(EnumTamanhoBobinaImpressora::bobina58MM);
    k->setNumeroColunas(std::nullopt);
    EXPECT_EQ(k->pontoImpressaoConfig->numeroColunas.peek(), 32);
    // With no width chosen the default is 48 columns, the same as for the wide paper, and not the
    // 32 of the 58 mm roll.
    k->setTamanhoBobina(std::nullopt);
    k->setNumeroColunas(std::nullopt);
    EXPECT_EQ(k->pontoImpressaoConfig->numeroColunas.peek(), 48);
    // 49.6 must become 49; rounding would give 50.
    k->setNumeroColunas(49.6);
    EXPECT_EQ(k->pontoImpressaoConfig->numeroColunas.peek(), 49);
}

TEST_F(PontoImpressaoTelasTest, SavingBindsChosenProductsUnbindsDroppedOnesAndLeavesTheRest)
{
    const PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"));
    const PontoImpressaoConfigDto bar = ponto(QStringLiteral("Bar"));
    const ProdutoDto pizza = produto(QStringLiteral("Pizza"), cozinha.base.id);
    const ProdutoDto lasanha = produto(QStringLiteral("Lasanha"), cozinha.base.id);
    const ProdutoDto chope = produto(QStringLiteral("Chope"), bar.base.id);
    const ProdutoDto agua = produto(QStringLiteral("Água"), std::nullopt);
    const ProdutoDto suco = produto(QStringLiteral("Suco"), std::nullopt);

    auto k = cadastro(cozinha);
    ASSERT_FALSE(executar(k->load()));
    // Pizza and Lasanha are bound to this point and count as selected after loading. Chope, bound
    // to Bar, is the one product listed under another point.
    EXPECT_EQ(k->quantidadeProdutosSelecionados(), 2);
    ASSERT_EQ(k->produtosOutroPontoImpressao.size(), 1u);

    // The check asks only about chosen products bound elsewhere.
    auto semOutro = startTask(k->verificarProdutosOutroPonto(linhas({{pizza, true}, {agua, true}, {chope, false}})));
    ASSERT_TRUE(waitUntil([&] { return semOutro->done; }));
    EXPECT_EQ(*semOutro->value, std::nullopt);
    // With Chope checked the question comes, names Chope alone, and its answer is passed on
    // unchanged. So the check has three results: not asked, refused and accepted.
    for (bool resposta : {false, true}) {
        substituir = resposta;
        perguntados.clear();
        auto com = startTask(k->verificarProdutosOutroPonto(linhas({{chope, true}, {agua, true}})));
        ASSERT_TRUE(waitUntil([&] { return com->done; }));
        EXPECT_EQ(*com->value, std::optional<bool>(resposta));
        EXPECT_EQ(perguntados, QStringList({"Chope"}));
    }

    // Pizza stays, lasanha is dropped, chope moves here, água is chosen; suco chosen and let go.
    auto l = linhas({{pizza, true}, {lasanha, false}, {chope, true}, {agua, true}, {suco, false}});
    k->selecionarProdutos(l);
    // Pizza, Chope and Água make three; the two unchecked rows do not count.
    EXPECT_EQ(k->quantidadeProdutosSelecionados(), 3);
    ASSERT_FALSE(executar(k->save()));
    EXPECT_EQ(pontoDoProduto(pizza), cozinha.base.id);
    // Lasanha was bound here and is now unchecked, so its column must be cleared, not just left
    // out of the update.
    EXPECT_EQ(pontoDoProduto(lasanha), std::nullopt);
    EXPECT_EQ(pontoDoProduto(chope), cozinha.base.id);
    EXPECT_EQ(pontoDoProduto(agua), cozinha.base.id);
    // Suco had no point before and was let go again, so it must end as it began.
    EXPECT_EQ(pontoDoProduto(suco), std::nullopt);
    // One save reports once, with the three chosen products, and closes the page once.
    EXPECT_EQ(usos, QList<int>({3}));
    EXPECT_EQ(fechou, 1);
}

TEST_F(PontoImpressaoTelasTest, WithTheBaseActiveAnUntouchedSaveStillSendsOneEmptyPatch)
{
    BaseCentralizadaContext::install(std::make_shared<BaseLigadaTelas>());
    // The point is built by hand and not stored locally first. It carries an id and a creation
    // date, and the save goes to the base as a put, not a post.
    PontoImpressaoConfigDto p;
    p.base.id = QStringLiteral("p-1");
    p.base.dataHoraCriado = QDateTime::currentDateTime();
    p.descricao = QStringLiteral("Forno");
    auto k = cadastro(p);
    ASSERT_FALSE(executar(k->load()));
    ASSERT_FALSE(executar(k->save()));
    ASSERT_EQ(sincProdutos->documentos.size(), 1u);
    // No product was touched, yet one document still goes out, without operations. A change that
    // skips empty patches would break this.
    EXPECT_TRUE(sincProdutos->documentos[0].operations.empty());
    EXPECT_EQ(sinc->chamadas, QStringList({"put"}));
}

TEST_F(PontoImpressaoTelasTest, TheKitchenDisplaySwitchWaitsForASavedPoint)
{
    auto novo = cadastro(std::nullopt);
    // The refusal must leave no trace: after the exception the switch is still off and the form
    // still counts as unchanged. On a saved point the same call goes through and marks the form as
    // changed.
    try {
        novo->setMonitorKdsHabilitado(true);
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Salve o ponto de impressão antes de vincular o Fornalis."));
    }
    EXPECT_FALSE(novo->monitorKdsHabilitado());
    EXPECT_FALSE(novo->formChanged);
    auto salvo = cadastro(ponto(QStringLiteral("Cozinha")));
    salvo->setMonitorKdsHabilitado(true);
    EXPECT_TRUE(salvo->monitorKdsHabilitado());
    EXPECT_TRUE(salvo->formChanged);
}

TEST(PontoImpressaoCaminhos, TheUnlinkPathCarriesTheIdAsOneEncodedSegment)
{
    EXPECT_EQ(caminhoDesvincularMonitorKds(QStringLiteral("1f2e-3d")), QStringLiteral("PontoImpressaoConfig/desvincular-monitor-kds/1f2e-3d"));
    // The slash becomes %2F, so an id cannot add a path segment; the dots stay as they are. Space,
    // question mark and hash become %20, %3F and %23, which keeps a query or fragment from
    // starting inside the id.
    EXPECT_EQ(caminhoDesvincularMonitorKds(QStringLiteral("../x y?z#w")),
              QStringLiteral("PontoImpressaoConfig/desvincular-monitor-kds/..%2Fx%20y%3Fz%23w"));
}

// The linking service over HTTPS on loopback, trusted through the installation's extra CA.
class VinculacaoKdsTest : public PontoImpressaoTelasTest {
protected:
    // The database and services come from the parent's SetUp, which has to run first. The settings
    // are then reloaded before this test's values are written, and the CA file is complete and
    // closed before its path is stored.
    void SetUp() override
    {
        PontoImpressaoTelasTest::SetUp();
        InstalacaoSettings::reload();
        const QString caPath = pathOf(QStringLiteral("ca.pem"));
        QFile ca(caPath);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("vinculacaoApiKey"), QStringLiteral("chave-vinc"));
        // The base address ends in a slash, and the client adds v1/vinculacao-aplicativo to it.
        // The request test compares the joined path, so a doubled or missing slash would show
        // there.
        qputenv("VINCULACAO_API_URL", QByteArray::fromStdString(servidor.baseUrl() + "/vinc/api/"));
        // Filled in so that the service's checks pass; a test switches off just the part it wants
        // to see refused.
        contexto.baseCentralizadaAtiva = true;
        contexto.possuiEmpresa = true;
        contexto.nomeEmpresa = QStringLiteral("Fulano Lanches");
        contexto.cpfCnpjEmpresa = QStringLiteral("12.345.678/0001-95");
        contexto.nomeAplicativo = QStringLiteral("Tarmelo");
    }
    // The variable belongs to the process and would otherwise send later tests to a server that is
    // gone. It is removed before the parent's TearDown.
    void TearDown() override
    {
        qunsetenv("VINCULACAO_API_URL");
        InstalacaoSettings::reload();
        PontoImpressaoTelasTest::TearDown();
    }
    // As a member it is constructed before SetUp runs, so its address is already known when the
    // environment variable is written.
    FakeHttpServer servidor{test_support::TlsOptions{}};
};

TEST_F(VinculacaoKdsTest, TheRequestCarriesTheMembersInOrderAndTheLinkIsStoredWithTheFlag)
{
    const PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"));
    // A default answer serves both rounds of the loop, so nothing has to be queued for each
    // request.
    servidor.setDefault(ScriptedAnswer(200, R"({"idVinculacaoAplicativo":"vk-77"})"));
    struct Caso {
        bool redeLocal;
        qint64 idCliente;
        Json host, porta;
    };
    // The first round has no local server, so Host and Porta must be sent as JSON null and not
    // left out. The second is on the local network and sends both as strings. ipServidorLocal is
    // set in both rounds, so redeLocal alone decides.
    const Caso casos[] = {{false, 0, nullptr, nullptr}, {true, 4321, "192.168.0.10", "5185"}};
    for (const Caso& c : casos) {
        contexto.redeLocal = c.redeLocal;
        contexto.ipServidorLocal = QStringLiteral("192.168.0.10");
        contexto.idCliente = c.idCliente;
        // Each round opens the same unlinked record, so the link from the first round does not
        // carry over into the second controller.
        auto k = cadastro(cozinha);
        k->setMonitorKdsHabilitado(true);
        // Changed but never saved: the request must carry this name, while the stored row must
        // keep the old one.
        k->setDescricao(QStringLiteral("Nome não salvo"));
        ASSERT_FALSE(executar(k->vincularMonitorKds(QStringLiteral("ab12c"))));
        EXPECT_EQ(k->pontoImpressaoConfig->monitorKdsIdVinculacao.peek(), QStringLiteral("vk-77"));

        const auto r = servidor.lastRequest();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/vinc/api/v1/vinculacao-aplicativo");
        EXPECT_EQ(r.header("Chave"), "chave-vinc");
        // The code was typed as "ab12c" and must be sent in upper case. ordered_json keeps members
        // in insertion order, so the order written here is the order expected in the request.
        const Json esperado = {{"Codigo", "AB12C"},
                               {"Aplicativo", 2},
                               {"CpfCnpj", "12.345.678/0001-95"},
                               {"NomeEmpresa", "Fulano Lanches"},
                               {"IdCliente", c.idCliente},
                               {"AplicativoVinculado", 1},
                               {"Host", c.host},
                               {"Porta", c.porta},
                               {"Detalhes",
                                {{"IdPontoImpressao", cozinha.base.id->toStdString()},
                                 {"NomeDispositivo", "Nome não salvo"},
                                 {"NomeAplicativo", "Tarmelo"},
                                 {"ServidorLocal", c.redeLocal}}}};
        // Comparing the dumped text checks the order of the members as well as their values.
        // Parsing the body first makes differences in spacing irrelevant.
        EXPECT_EQ(Json::parse(r.body).dump(), esperado.dump());
    }
    // Only the link and the flag are stored; the unsaved name is not.
    const auto lido = pontos->getById(cozinha.base.id);
    EXPECT_EQ(lido->monitorKdsIdVinculacao, QStringLiteral("vk-77"));
    EXPECT_TRUE(lido->monitorKdsHabilitado);
    EXPECT_EQ(lido->descricao, QStringLiteral("Cozinha"));
}

TEST_F(VinculacaoKdsTest, ChecksComeInOrderAndFailuresLeaveNothingLinked)
{
    const PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"));
    struct Caso {
        std::optional<QString> codigo;
        bool base, empresa;
        QString nome;
        QString mensagem;
    };
    // The order of the checks is code, base, company, name. The first row breaks all four and must
    // report the code; the following rows repair one condition after another until only the blank
    // name is left.
    const Caso casos[] = {
        {std::nullopt, false, false, QString(), QStringLiteral("Código de vinculação não informado.")},
        {QStringLiteral("  "), false, false, QString(), QStringLiteral("Código de vinculação não informado.")},
        {QStringLiteral("X1"), false, false, QString(), QStringLiteral("Sincronização com o cloud não está ativada.")},
        {QStringLiteral("X1"), true, false, QString(), QStringLiteral("Dados da empresa não encontrados.")},
        {QStringLiteral("X1"), true, true, QStringLiteral(" "), QStringLiteral("Nome do ponto de impressão não informado.")},
    };
    for (const Caso& c : casos) {
        contexto.baseCentralizadaAtiva = c.base;
        contexto.possuiEmpresa = c.empresa;
        PontoImpressaoConfigDto r = cozinha;
        r.descricao = c.nome;
        try {
            pontos->vincularMonitorKDS(c.codigo, r, contexto);
            ADD_FAILURE() << c.mensagem.toStdString();
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), c.mensagem);
        }
    }
    // None of the refused calls may reach the linking service, so the checks have to come before
    // the request.
    EXPECT_EQ(servidor.requestCount(), 0u);

    contexto.baseCentralizadaAtiva = contexto.possuiEmpresa = true;
    // A refusal of the service, an answer without a link, a failed cloud save.
    auto k = cadastro(cozinha);
    QStringList log;
    std::mutex logMutex;
    // The sink may be called from a thread other than the test's, hence the lock. It refers to
    // local variables, so the previous sink is put back before they go out of scope, and before
    // the log is read.
    auto anterior = ApiLog::setSink([&](const QString& t) {
        std::lock_guard l(logMutex);
        log << t;
    });
    servidor.enqueue(ScriptedAnswer(400, R"({"message":"Código de vinculação inválido."})"));
    const QString recusa = textoDoErro(executar(k->vincularMonitorKds(QStringLiteral("ZZ"))));
    ApiLog::setSink(anterior);
    EXPECT_FALSE(recusa.isEmpty());
    ASSERT_FALSE(log.isEmpty());
    // "0001-95" is the end of the company number in contexto, which is sent in the request body.
    // Finding it in the log would mean the body had been written there.
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("0001-95"))) << "the request body stays out of the log";
    // A 200 status is not enough: an answer whose link is null must also end in an error.
    servidor.enqueue(ScriptedAnswer(200, R"({"idVinculacaoAplicativo":null})"));
    EXPECT_FALSE(textoDoErro(executar(k->vincularMonitorKds(QStringLiteral("ZZ")))).isEmpty());
    BaseCentralizadaContext::install(std::make_shared<BaseLigadaTelas>());
    // Here the service does grant vk-9, but the following put to the base fails. The user sees
    // that second error, and neither the page nor the stored row may keep the link.
    sinc->falharPut = true;
    servidor.enqueue(ScriptedAnswer(200, R"({"idVinculacaoAplicativo":"vk-9"})"));
    EXPECT_EQ(textoDoErro(executar(k->vincularMonitorKds(QStringLiteral("ZZ")))), QStringLiteral("Falha na nuvem."));
    EXPECT_FALSE(k->pontoImpressaoConfig->monitorKdsIdVinculacao.peek());
    EXPECT_FALSE(pontos->getById(cozinha.base.id)->monitorKdsIdVinculacao);

    // An unsaved point gets the link in its copy only.
    BaseCentralizadaContext::install(nullptr);
    PontoImpressaoConfigDto novo = PontoImpressaoConfigStoreFactory::novo()->toDto();
    novo.descricao = QStringLiteral("Novo");
    servidor.enqueue(ScriptedAnswer(200, R"({"idVinculacaoAplicativo":"vk-1"})"));
    EXPECT_EQ(pontos->vincularMonitorKDS(QStringLiteral("a"), novo, contexto).monitorKdsIdVinculacao, QStringLiteral("vk-1"));
    // The returned copy has the link, but looking up its id finds nothing, so linking did not save
    // the new point along the way.
    EXPECT_FALSE(pontos->getById(novo.base.id));
}

TEST_F(PontoImpressaoTelasTest, UnlinkingTellsAnActiveBaseFirstAndClearsOnlyTheLink)
{
    PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"));
    cozinha.monitorKdsHabilitado = true;
    cozinha.monitorKdsIdVinculacao = QStringLiteral("vk-5");
    cozinha = pontos->saveOrUpdate(cozinha);

    // Base on and its call failing: the link stays, on the page and stored.
    BaseCentralizadaContext::install(std::make_shared<BaseLigadaTelas>());
    // The fake fails before the local row is cleared. If the order were reversed, the device would
    // forget a link that the base still holds.
    sinc->falharDesvincular = true;
    auto k = cadastro(cozinha);
    EXPECT_EQ(textoDoErro(executar(k->desvincularMonitorKds())), QStringLiteral("Servidor indisponível."));
    EXPECT_TRUE(k->pontoImpressaoConfig->possuiMonitorKdsVinculado.peek());
    EXPECT_TRUE(pontos->getById(cozinha.base.id)->monitorKdsIdVinculacao);
    sinc->falharDesvincular = false;
    ASSERT_FALSE(executar(k->desvincularMonitorKds()));
    // The unlink is the last call recorded, so a successful unlink is not followed by a put of the
    // whole point.
    EXPECT_EQ(sinc->chamadas.last(), QStringLiteral("desvincular ") + *cozinha.base.id);

    // Base off: no call, cleared locally, the flag kept.
    BaseCentralizadaContext::install(nullptr);
    // The point is linked again, this time with the base off, so that there is something to clear.
    cozinha.monitorKdsIdVinculacao = QStringLiteral("vk-6");
    cozinha = pontos->saveOrUpdate(cozinha);
    // Drops the calls of the first half; otherwise the check for no calls would fail because of
    // them.
    sinc->chamadas.clear();
    auto semBase = cadastro(cozinha);
    ASSERT_FALSE(executar(semBase->desvincularMonitorKds()));
    EXPECT_TRUE(sinc->chamadas.isEmpty());
    const auto lido = pontos->getById(cozinha.base.id);
    EXPECT_FALSE(lido->monitorKdsIdVinculacao);
    EXPECT_TRUE(lido->monitorKdsHabilitado);
    EXPECT_FALSE(semBase->pontoImpressaoConfig->possuiMonitorKdsVinculado.peek());
}

TEST_F(PontoImpressaoTelasTest, SliderStopsAreTruncatedAndTheWidthResetsTheColumns)
{
    const int stops58[] = {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
    // Ten steps cover 48 to 64, or 1.6 columns each. Stop 2 is 51.2 and gives 51, and stop 3 is
    // 52.8 and gives 52. On the narrow paper ten steps cover 32 to 42, so each stop is a whole
    // column.
    const int stops80[] = {48, 49, 51, 52, 54, 56, 57, 59, 60, 62, 64};
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(PontoImpressaoConfigCadastroPage::colunasDaDivisao(false, i), stops58[i]);
        EXPECT_EQ(PontoImpressaoConfigCadastroPage::colunasDaDivisao(true, i), stops80[i]);
        // The way back has to round. 51 columns lie 3 / 1.6 = 1.875 steps from the start, which
        // must give stop 2, though truncating would give 1.
        EXPECT_EQ(PontoImpressaoConfigCadastroPage::divisaoDasColunas(true, stops80[i]), i);
    }

    auto k = cadastro(ponto(QStringLiteral("Cozinha")));
    auto* page = new PontoImpressaoConfigCadastroPage(k, std::nullopt, true, &host);
    page->resize(host.size());
    page->show();
    settle();
    EXPECT_FALSE(page->colunas->isEnabled());
    page->habilitar->check()->click();
    EXPECT_TRUE(page->colunas->isEnabled());
    // Stop 3 gives 52 columns, which shows that the point opened with the wide paper's scale.
    page->colunas->setValue(3);
    EXPECT_EQ(k->pontoImpressaoConfig->numeroColunas.peek(), 52);
    EXPECT_EQ(page->colunasTexto->text(), QStringLiteral("52"));
    page->bobina->combo()->setCurrentIndex(page->bobina->combo()->findData(static_cast<int>(EnumTamanhoBobinaImpressora::bobina58MM)));
    // Setting the index from code does not make a combo box emit activated, which Qt keeps for a
    // choice by the user. The test emits it to stand for that choice.
    emit page->bobina->combo()->activated(page->bobina->combo()->currentIndex());
    // The 52 columns chosen before do not fit the narrow range of 32 to 42, so changing the width
    // goes back to 32 and puts the slider on its first stop.
    EXPECT_EQ(k->pontoImpressaoConfig->numeroColunas.peek(), 32);
    EXPECT_EQ(page->colunas->value(), 0);

    // Printing on: blank server and port are required; off: no check.
    EXPECT_FALSE(page->form().validate());
    EXPECT_EQ(page->servidor->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(page->porta->errorText(), QStringLiteral("Campo obrigatório"));
    // The second click switches printing off again. Server and port are still blank, but now the
    // form passes.
    page->habilitar->check()->click();
    EXPECT_TRUE(page->form().validate());

    // The link code waits for the switch and is upper-cased as typed.
    EXPECT_FALSE(page->codigo->edit()->isEnabled());
    // This works because the controller was opened with a saved point; a new one would refuse the
    // switch.
    page->habilitarKds->check()->click();
    ASSERT_TRUE(page->codigo->edit()->isEnabled());
    QTest::keyClicks(page->codigo->edit(), QStringLiteral("ab1"));
    EXPECT_EQ(page->codigo->edit()->text(), QStringLiteral("AB1"));
    delete page;
}

TEST_F(PontoImpressaoTelasTest, ThePrintStepLeadsAPrintPointFailureToThatPoint)
{
    PontoImpressaoConfigModule::instalarDetalhesFalhaImpressao();
    // The step's own task does nothing. The test sets the exception directly and looks at the
    // button that errorDetails builds for it.
    StepImpressora step([]() -> QCoro::Task<void> { co_return; });
    QWidget pai;
    PontoImpressaoConfigDto p;
    p.descricao = QStringLiteral("Cozinha");
    step.exception = std::make_exception_ptr(PontoImpressaoException(QStringLiteral("Falhou"), nullptr, p));
    QWidget* b = step.errorDetails(&pai);
    ASSERT_TRUE(qobject_cast<QPushButton*>(b));
    EXPECT_EQ(qobject_cast<QPushButton*>(b)->text(), QStringLiteral("CONFIG. PONTO DE IMPRESSÃO"));
    // An error that names no print point must fall back to the button for the general printer
    // settings, even with the print point hook installed.
    step.exception = std::make_exception_ptr(AppException(QStringLiteral("Impressora desligada")));
    QWidget* outro = step.errorDetails(&pai);
    ASSERT_TRUE(qobject_cast<QPushButton*>(outro));
    EXPECT_EQ(qobject_cast<QPushButton*>(outro)->text(), QStringLiteral("CONFIG. IMPRESSORA"));
    // The hook is static and would stay installed for later tests.
    StepImpressora::pontoImpressaoDetails() = {};
}

// Each screen at the counter's two window sizes: drawn (QUELVO_SCREENSHOT_DIR keeps the pictures)
// and with its controls inside the window's width.
TEST_F(PontoImpressaoTelasTest, ScreensFitTheSmallAndTheWideWindow)
{
    // Three kinds of point are needed: one that prints, a plain one, and one linked to a display.
    // The first and the last are also opened in the registration screen below.
    PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"), true, QStringLiteral("192.168.0.50"), QStringLiteral("9100"));
    ponto(QStringLiteral("Bar"));
    PontoImpressaoConfigDto forno = ponto(QStringLiteral("Forno a lenha"));
    forno.monitorKdsHabilitado = true;
    forno.monitorKdsIdVinculacao = QStringLiteral("vk-1");
    forno = pontos->saveOrUpdate(forno);
    // Bound to the linked point, which is why its page must later say that one product is
    // selected.
    const ProdutoDto pizza = produto(QStringLiteral("Pizza calabresa"), forno.base.id);
    produto(QStringLiteral("Água sem gás"), std::nullopt);
    // Looks at the horizontal edges only, since the page scrolls vertically. QRect::right() is
    // left plus width minus one, so a widget flush with the edge of a 400 wide window gives 399
    // and passes.
    auto dentro = [](QWidget* w, QWidget* janela) {
        const QRect r(w->mapTo(janela, QPoint()), w->size());
        return r.left() >= 0 && r.right() <= janela->width();
    };
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        const QString sufixo = QStringLiteral("_%1x%2").arg(tamanho.width()).arg(tamanho.height());
        host.resize(tamanho);
        auto* listaPage = new PontoImpressaoConfigBuscaPage(lista, false);
        listaPage->setParent(&host);
        listaPage->resize(tamanho);
        listaPage->show();
        // The rows are loaded by a task, so the picture has to wait until the page reports them.
        ASSERT_TRUE(waitUntil([&] { return listaPage->bodyState() == QStringLiteral("rows"); }));
        EXPECT_EQ(listaPage->shown().size(), 3u);
        settle();
        shot(listaPage, QStringLiteral("pontos_lista") + sufixo);
        delete listaPage;

        for (const auto& [nome, registro] : {std::pair{QStringLiteral("novo"), std::optional<PontoImpressaoConfigDto>()},
                                             std::pair{QStringLiteral("impressao"), std::optional(cozinha)},
                                             std::pair{QStringLiteral("vinculado"), std::optional(forno)}}) {
            // The controller starts empty, and the record is handed to the page instead. The wait
            // on isLoading below keeps the picture from being taken before the page has its data.
            auto k = cadastro(std::nullopt);
            auto* page = new PontoImpressaoConfigCadastroPage(k, registro, true, &host);
            page->resize(tamanho);
            page->show();
            ASSERT_TRUE(waitUntil([&] { return !k->isLoading.peek(); }));
            settle();
            shot(page, QStringLiteral("ponto_") + nome + sufixo);
            auto* rolagem = page->findChild<QScrollArea*>();
            // Scrolls down to the display section, so the second picture shows the part of the
            // form that the first one may cut off.
            rolagem->ensureWidgetVisible(page->habilitarKds, 0, 200);
            settle();
            shot(page, QStringLiteral("ponto_") + nome + QStringLiteral("_fim") + sufixo);
            // Which of these controls show depends on the record, so hidden ones are skipped
            // instead of counting as failures.
            for (QWidget* w : {static_cast<QWidget*>(page->teste), static_cast<QWidget*>(page->vincularBotao),
                               static_cast<QWidget*>(page->desvincularBotao), static_cast<QWidget*>(page->porta)})
                if (w->isVisible()) EXPECT_TRUE(dentro(w, page)) << w->objectName().toStdString() << sufixo.toStdString();
            EXPECT_EQ(page->vinculado->isVisible(), nome == QStringLiteral("vinculado"));
            if (nome == QStringLiteral("vinculado")) {
                EXPECT_EQ(page->produtosSubtitulo->text(), QStringLiteral("1 produto selecionado."));
                // The task waits for the dialog's answer, so it is started without blocking. The
                // dialog is dismissed and the task allowed to finish before the page is deleted,
                // or the coroutine would resume on a page that no longer exists.
                auto escolha = startTask(page->escolherProdutos());
                ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("SelecionarProdutosDialog"); }));
                settle();
                shot(page, QStringLiteral("ponto_selecionar_produtos") + sufixo);
                top()->dismiss();
                ASSERT_TRUE(waitUntil([&] { return escolha->done; }));
                auto pergunta = startTask(ProdutosCadastradosOutroPontoImpressaoDialog::show(
                    page, {QStringLiteral("Pizza calabresa"), QStringLiteral("Chope de vinho com nome bem comprido")}));
                ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
                settle();
                shot(page, QStringLiteral("ponto_substituir") + sufixo);
                top()->dismiss();
                ASSERT_TRUE(waitUntil([&] { return pergunta->done; }));
                // Dismissing must count as a refusal, so that products are not taken from another
                // point without a clear yes.
                EXPECT_EQ(*pergunta->value, false) << "closing answers no";
            }
            delete page;
        }
    }
    (void)pizza;
}

TEST_F(PontoImpressaoTelasTest, TheRegistrationIsFilledByKeyboardAlone)
{
    auto k = cadastro(std::nullopt);
    auto* page = new PontoImpressaoConfigCadastroPage(k, std::nullopt, true, &host);
    page->resize(host.size());
    page->show();
    host.activateWindow();
    // Without an active window focusWidget() may be null, and the key events below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    settle();
    page->nome->edit()->setFocus();
    // Keys go to whichever widget has the focus, not to a named field. A wrong tab order would
    // therefore put text in the wrong place and fail the checks further down.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Cozinha"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->produtos);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->habilitar->check());
    // Space switches printing on from the keyboard; the next two Tabs must lead to the server and
    // then the port.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10.0.0.9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The letter is typed on purpose: "91x00" must end up as 9100, with the x dropped and the
    // digits after it still accepted.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("91x00"));
    const PontoImpressaoConfigStore& s = *k->pontoImpressaoConfig;
    EXPECT_EQ(s.descricao.peek(), QStringLiteral("Cozinha"));
    EXPECT_TRUE(s.impressaoHabilitada.peek());
    EXPECT_EQ(s.servidor.peek(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(s.porta.peek(), QStringLiteral("9100")) << "the port takes digits only";
    // The slider moves stop by stop with the arrows.
    page->colunas->setFocus();
    QTest::keyClick(page->colunas, Qt::Key_Right);
    QTest::keyClick(page->colunas, Qt::Key_Right);
    // The columns start at 48, and two steps of 1.6 make 51.2, stored as 51.
    EXPECT_EQ(s.numeroColunas.peek(), 51);
    // Printing is on here, so this also confirms that the typed server and port satisfy the
    // required-field checks.
    EXPECT_TRUE(page->form().validate());
    delete page;
}
