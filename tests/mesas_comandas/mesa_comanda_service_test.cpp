/*
 * Drives the table service over a real database: saving a table, checking versions with the
 * centralised base, and closing or reopening a bill with its payment orders. Two loopback servers
 * play the base and the order service and are reached through environment variables, while nuvem
 * answers the reads of newer records from memory. criar() wires the service and can be called
 * again in mid-test to swap the order client or leave out the synchronisation. Whether the base is
 * on depends on the context installed globally; sales are opened while it is off. Asynchronous
 * calls go through esperar(), which turns them into plain calls that return or throw.
 */
#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include "api_test.h"
#include "venda_db_support.h"

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_atendimento_simple_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/api/api_exception.h"
#include "shared/exceptions/app_exception.h"

using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

// Installing this context is what turns the base on for a test; installing null turns it off
// again.
class BaseAtivaMesas : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return BaseCentralizadaContext::kIdDispositivoPadrao; }
};

// The payment-order service as the bill closing sees it: sends recorded, numbers handed out.
class OrdensGravadas : public IOrdemPagamentoApiService {
public:
    // Sends and cancellations share one list of texts, so a test can also check that the
    // cancellation came after the send.
    std::vector<QString> chamadas;
    // Returned unchanged by each send, so tests can expect order 321 whatever came before.
    int proximo = 321;
    int enviarOrdemPagamento(const VendaDto& venda, const OrdemPagamentoConfigPosDto& pos) override
    {
        chamadas.push_back(QStringLiteral("enviar %1 %2").arg(venda.base.id.value_or(QString())).arg(pos.idPos));
        return proximo;
    }
    void cancelarOrdemPagamento(int id) override { chamadas.push_back(QStringLiteral("cancelar %1").arg(id)); }
};

// What the centralised base holds newer than this device.
class BaseComVersoesNovas : public IVendaSincConsulta {
public:
    // MesaSincBase writes here too, which puts the reads of tables and of sales in one sequence.
    std::vector<QString> chamadas;
    std::optional<VendaDto> venda;          // getById
    std::optional<VendaDto> vendaDaMesa;    // getByIdMesa / getByIdComanda
    std::optional<MesaConfigDto> mesa;
    VendaDto getById(const QString& id) override
    {
        chamadas.push_back(QStringLiteral("venda ") + id);
        // An unset sale is reported by an exception here, while the lookups by table and by tab
        // report it with an empty optional.
        if (!venda) throw NoContentException();
        return *venda;
    }
    std::optional<VendaDto> getByIdComanda(const QString& id) override
    {
        chamadas.push_back(QStringLiteral("comanda ") + id);
        return vendaDaMesa;
    }
    std::optional<VendaDto> getByIdMesa(const QString& id) override
    {
        chamadas.push_back(QStringLiteral("vendaDaMesa ") + id);
        return vendaDaMesa;
    }
    void antesDeSalvar(VendaDto&) override {}
};

class MesaSincBase : public IMesaConfigSincConsulta {
public:
    explicit MesaSincBase(BaseComVersoesNovas& b) : base(b) {}
    // A reference, not a copy: mesa is read at each call, so a test can change nuvem.mesa after
    // the service is built. The referenced object must outlive this one.
    BaseComVersoesNovas& base;
    MesaConfigDto getById(const QString& id) override
    {
        base.chamadas.push_back(QStringLiteral("mesa ") + id);
        if (!base.mesa) throw NoContentException();
        return *base.mesa;
    }
};

// Answers with what it was sent, so a saved table keeps the version the service gave it.
class MesaSincEco : public IMesaConfigSincService {
public:
    MesaConfigDto post(const MesaConfigDto& m) override { return m; }
    MesaConfigDto put(const MesaConfigDto& m) override { return m; }
};

// Waits for the task on the event loop; what it threw is thrown here.
template <typename T>
T esperar(QCoro::Task<T>&& t)
{
    std::exception_ptr erro;
    // An optional cannot hold void, so for a task without a result a bool takes its place and is
    // simply never returned.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> valor;
    // An exception is kept here and thrown again after the wait, so the test can catch it as from
    // a normal call. The task and the two results are passed as parameters instead of being
    // captured, because a coroutine keeps its parameters in its own frame but not the captures of
    // its lambda. The two references stay valid because the wait ends before this function does.
    QCoro::waitFor([](QCoro::Task<T> tarefa, std::exception_ptr& e, auto& v) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(tarefa);
                v = true;
            } else {
                v = co_await std::move(tarefa);
            }
        } catch (...) {
            e = std::current_exception();
        }
    }(std::move(t), erro, valor));
    if (erro) std::rethrow_exception(erro);
    // Reached only when nothing was thrown, so valor has been filled by then.
    if constexpr (!std::is_void_v<T>) return std::move(*valor);
}

// A real database and the loopback fakes of the centralised base and the payment-order service.
class MesaComandaServiceTest : public venda_db::VendaDbTest {
protected:
    void SetUp() override
    {
        VendaDbTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), api_test::kChaveCriptografia);
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), api_test::kChaveNuvem);
        apiContext = std::make_shared<api_test::FakeApiContext>();
        ApiContext::install(apiContext);
        BaseCentralizadaApi::setBearerToken(QStringLiteral("portador"));
        OrdemPagamentoApi::setToken(QStringLiteral("T0"));
        apontar(base);
        // This address ends without a slash, unlike the one set by apontar(); the order requests
        // then arrive at paths such as /api/ordemPagamento/41.
        qputenv("ORDEM_PAGAMENTO_URL", QByteArray::fromStdString(ordens.baseUrl() + "/api"));

        produto(QStringLiteral("p"), 100.0);
        // The item that abrir() puts on each sale names this operator.
        db().execute(QStringLiteral("INSERT INTO operador (id_operador, nome, login, senha, funcao) VALUES ('op', 'Bia', 'bia', 'x', 0)"));
        // Version 4 is the starting point of later expectations: the next save gives 5, and the
        // version check sends 4.
        db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, data_hora_criado, numero, bloqueada, versao) VALUES ('m7', '2026-01-01T08:00:00', 7, 0, 4)"));
        criar();
    }
    void TearDown() override
    {
        // Environment variables, tokens and the API context belong to the whole process, so they
        // would reach the next test if they were left set.
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        qunsetenv("ORDEM_PAGAMENTO_URL");
        BaseCentralizadaApi::setBearerToken(QString());
        OrdemPagamentoApi::setToken(QString());
        ApiContext::install(nullptr);
        InstalacaoSettings::reload();
        VendaDbTest::TearDown();
    }
    // Can be called again in mid-test: the service already built then asks the new server.
    static void apontar(const FakeHttpServer& s) { qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(s.baseUrl() + "/api/")); }

    void criar(std::shared_ptr<IOrdemPagamentoApiService> api = nullptr, bool comSinc = true)
    {
        // The sale service gets a repository and no synchronisation, so its saves fail while the
        // base is on. One test relies on that, and another turns the base off before it opens a
        // sale.
        VendaService::Dependencias v;
        v.repository = std::make_shared<VendaRepositoryLocal>();
        vendas = std::make_shared<VendaService>(std::move(v));
        mesas = std::make_shared<MesaConfigRepositoryLocal>();
        MesaComandaService::Dependencias d;
        d.repository = std::make_shared<MesaComandaRepository>();
        // The settings are fixed as enabled and in tables mode, so load() also lists table 7 when
        // it is free.
        d.configMesasComandas = [] {
            ConfigMesasComandasDto c;
            c.habilitado = true;
            c.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
            return std::optional<ConfigMesasComandasDto>(c);
        };
        d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        d.vendaService = vendas;
        d.mesaConfigService = std::make_shared<MesaConfigService>(mesas, std::make_shared<MesaSincEco>());
        d.mesaConfigRepository = mesas;
        d.vendaAtendimentoService = std::make_shared<VendaAtendimentoService>(std::make_shared<VendaAtendimentoRepository>(), nullptr,
                                                                              std::make_shared<TaxaServicoRepositoryLocal>());
        // By default the real client is used, and its requests arrive at the ordens server; a test
        // passes its own object to record calls without HTTP.
        d.ordemPagamentoApi = api ? api : std::make_shared<OrdemPagamentoApiService>(nullptr);
        // Reads the member at the time of the call, so a test can fill in the terminals after the
        // service is built.
        d.terminais = [this] { return terminais; };
        if (comSinc) {
            // nuvem is a member of the fixture, so the deleter does nothing; a normal one would
            // try to free memory that was not allocated on its own.
            d.vendaSinc = std::shared_ptr<IVendaSincConsulta>(&nuvem, [](IVendaSincConsulta*) {});
            d.mesaConfigSinc = std::make_shared<MesaSincBase>(nuvem);
        }
        service = std::make_unique<MesaComandaService>(std::move(d));
    }

    // An open attendance sale of table 7 (or a walk-in), saved as the sale screen saves it.
    VendaDto abrir(std::optional<QString> idMesa = QStringLiteral("m7"), std::vector<VendaOrdemPagamentoDto> ordensPendentes = {})
    {
        VendaItemDto i = item(QStringLiteral("p"), 1);
        i.operador = VendaOperador{QStringLiteral("op"), QStringLiteral("Bia")};
        VendaDto v = venda({i}, EnumTipoVenda::atendimento);
        // Without a finish date the sale is open, which the grid needs to show it on the table.
        v.dataHoraFinalizada.reset();
        v.codigoDispositivo.reset();
        v.atendimento = VendaAtendimentoDto{};
        // The name depends only on whether there is a table: "7" is the number of m7, and "#ANA"
        // follows the walk-in form with the leading #.
        v.atendimento->identificador = idMesa ? QStringLiteral("7") : QStringLiteral("#ANA");
        v.atendimento->idMesa = idMesa;
        v.ordensPagamento = std::move(ordensPendentes);
        // Callers must go on with the returned sale, which has been through the save, and not with
        // the one built here.
        return vendas->saveOrUpdate(v);
    }
    static VendaOrdemPagamentoDto ordem(int numero, EnumStatusOrdemPagamento status = EnumStatusOrdemPagamento::pendente)
    {
        return VendaOrdemPagamentoDto::novo({}, numero, std::nullopt, status, QStringLiteral("Caixa 2"));
    }
    static QString mensagemDe(const std::function<void()>& fn)
    {
        // An empty result means that nothing was thrown, which is how the tests below say that an
        // action was accepted.
        try {
            fn();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    QVariant coluna(const QString& sql, const QVariantList& args = {}) { return db().scalar(sql, args); }
    VendaAtendimentoDto atendimentoGravado(const VendaDto& v)
    {
        // Read from the database each time, because saving the sale also raises the version of its
        // attendance and leaves an earlier copy out of date.
        return service->getVendaById(*v.base.id)->atendimento.value();
    }

    // Closing questions answering as given; `perguntas` records what was asked.
    PerguntasFechamento respostas(bool confirmar, std::optional<OrdemPagamentoConfigPosDto> terminal = std::nullopt)
    {
        PerguntasFechamento p;
        // Each question is logged before it is answered, so a refusal leaves a trace too and the
        // order of the questions can be checked.
        p.confirmarFechamento = [this, confirmar]() -> QCoro::Task<bool> {
            perguntas << QStringLiteral("fechar");
            co_return confirmar;
        };
        p.confirmarReabertura = [this, confirmar](const VendaDto&) -> QCoro::Task<bool> {
            perguntas << QStringLiteral("reabrir");
            co_return confirmar;
        };
        // The log keeps the length of the list offered. An empty terminal means that the user left
        // the list, which stops the closing; choosing to send nothing is a different answer, a
        // terminal with idPos 0 or ignorar().
        p.escolherTerminal = [this, terminal](const std::vector<OrdemPagamentoConfigPosDto>& lista)
            -> QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> {
            perguntas << QStringLiteral("terminal %1").arg(lista.size());
            co_return terminal;
        };
        // Logs the number of the order, so "ordem 321" in the list shows that one was sent and
        // reported back.
        p.onOrdemPagamentoCompleted = [this](const VendaOrdemPagamentoDto& o) -> QCoro::Task<void> {
            perguntas << QStringLiteral("ordem %1").arg(o.idOrdemPagamento);
            co_return;
        };
        return p;
    }

    std::shared_ptr<api_test::FakeApiContext> apiContext;
    FakeHttpServer base;
    FakeHttpServer ordens;
    // What the base knows: tests fill it in before a check, and an empty field means that the base
    // has no such record.
    BaseComVersoesNovas nuvem;
    std::vector<OrdemPagamentoConfigPosDto> terminais;
    std::shared_ptr<VendaService> vendas;
    std::shared_ptr<MesaConfigRepositoryLocal> mesas;
    // Declared after nuvem and so destroyed before it, which matters because the service holds a
    // pointer to nuvem that does not own it.
    std::unique_ptr<MesaComandaService> service;
    QStringList perguntas;
};

}  // namespace

TEST_F(MesaComandaServiceTest, AtualizarMesaStoresTheTableWithItsNextVersion)
{
    MesaConfigDto m = mesas->getById(QStringLiteral("m7")).value();
    m.bloqueada = true;
    const MesaConfigDto salva = service->atualizarMesa(m);
    // The seeded version 4 goes up by one. The query below joins flag and version into one text,
    // so a single comparison covers both.
    EXPECT_EQ(salva.versao, 5);
    EXPECT_EQ(coluna(QStringLiteral("SELECT bloqueada || '/' || versao FROM mesa_config WHERE id_mesa_config = 'm7'")).toString(),
              QStringLiteral("1/5"));
}

// With the base off nothing is asked; with it on, the seven keys go as they are (nulls kept)
// and only a 423 means stale: every other failure stops the guarded action.
TEST_F(MesaComandaServiceTest, VersionCheckAsksTheBaseAndFailsClosed)
{
    VendaAtendimentoDto a;
    a.base.id = QStringLiteral("at1");
    a.idComanda = QStringLiteral("c5");
    a.versao = 3;
    VendaDto v;
    v.base.id = QStringLiteral("v1");
    v.versao = 8;
    // No base is installed yet: the versions count as valid and no request goes out.
    EXPECT_TRUE(service->validarVersoesCloud(a, std::nullopt, v));
    EXPECT_EQ(base.requestCount(), 0u);

    BaseCentralizadaContext::install(std::make_shared<BaseAtivaMesas>());
    const std::string caminho = "/api/v1/helpers/validar/versoes/mesa-venda-atendimento";
    base.answer("POST", caminho, ScriptedAnswer(200, R"({"data":{}})"));
    EXPECT_TRUE(service->validarVersoesCloud(a, std::nullopt, v));
    ASSERT_EQ(base.requestCount(), 1u);
    EXPECT_EQ(base.requests()[0].method, "POST");
    EXPECT_EQ(base.requests()[0].path, caminho);
    // Parsing and dumping again evens out the spacing, while ordered_json keeps the keys in the
    // order sent. The comparison therefore covers names, order and nulls: there is a tab and no
    // table, so idMesa and versaoMesa stay null instead of being left out.
    EXPECT_EQ(nlohmann::ordered_json::parse(base.requests()[0].body).dump(),
              R"({"idMesa":null,"idComanda":"c5","versaoMesa":null,"idVenda":"v1","versaoVenda":8,"idVendaAtendimento":"at1","versaoVendaAtendimento":3})");

    const MesaConfigDto m = mesas->getById(QStringLiteral("m7")).value();
    struct Caso {
        ScriptedAnswer resposta;
        std::string esperado;  // "sim", "nao" or what was raised
    };
    // An empty 204 counts as current, just like the 200 above. The dropped answer has status 200
    // but must still raise, as the 500 does, since no complete answer came.
    const std::vector<Caso> casos{
        {ScriptedAnswer(204, ""), "sim"},
        {ScriptedAnswer(423, R"({"errors":{"messages":["Versão desatualizada"]}})"), "nao"},
        {ScriptedAnswer(500, R"({"message":"falhou"})"), "ApiException"},
        {ScriptedAnswer(200, R"({"data":{}})").dropped(), "ApiException"},
    };
    for (const Caso& c : casos) {
        // A new server for each case makes the count below that case's own: one request, so a
        // failure is not tried again.
        FakeHttpServer s;
        apontar(s);
        s.setDefault(c.resposta);
        std::string obtido;
        // The result is taken first and then replaced by the exception type if something was
        // thrown, so each case compares one text.
        const api_test::Caught e = api_test::capture([&] { obtido = service->validarVersoesCloud(std::nullopt, m, std::nullopt) ? "sim" : "nao"; });
        if (e.type != "nothing") obtido = e.type;
        EXPECT_EQ(obtido, c.esperado) << c.resposta.status;
        ASSERT_EQ(s.requestCount(), 1u);
        EXPECT_EQ(nlohmann::ordered_json::parse(s.requests()[0].body)["versaoMesa"], 4);
    }
    // Nobody listening: the connection is refused and the check fails with it.
    qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString("http://127.0.0.1:" + std::to_string(api_test::closedPort()) + "/api/"));
    EXPECT_EQ(api_test::capture([&] { service->validarVersoesCloud(std::nullopt, m, std::nullopt); }).type, "ApiException");
}

// After a stale answer the newer records are stored here and put into the stores; a table
// blocked or a sale finished elsewhere is refused only then.
TEST_F(MesaComandaServiceTest, StaleVersionsAreStoredThenTheActionIsRefused)
{
    // From here on each version check is answered with 423, so each call goes on to fetch the
    // newer records.
    BaseCentralizadaContext::install(std::make_shared<BaseAtivaMesas>());
    base.setDefault(ScriptedAnswer(423, "{}"));
    // Builds a new card store from what is in the database now. Table 7 is the only table, so the
    // first card is its card.
    const auto entrada = [&] { return MesaComandaStoreFactory::fromDto(service->load().front()); };

    // Table 7 blocked by another device.
    MesaConfigDto bloqueada = mesas->getById(QStringLiteral("m7")).value();
    bloqueada.bloqueada = true;
    bloqueada.versao = 9;
    nuvem.mesa = bloqueada;
    auto livre = entrada();
    EXPECT_EQ(mensagemDe([&] { esperar(service->validarComCloud(livre)); }), QStringLiteral("A mesa foi bloqueada por outro dispositivo."));
    // Although the call was refused, the store and the row already hold the newer table, version 9
    // instead of 4. The screen can then show the block that caused the refusal.
    EXPECT_TRUE(livre->mesa.peek()->bloqueada());
    EXPECT_EQ(coluna(QStringLiteral("SELECT versao FROM mesa_config WHERE id_mesa_config = 'm7'")).toInt(), 9);
    // Already blocked here: the newer table is taken without a refusal.
    auto jaBloqueada = entrada();
    // The row has been blocked since the call above, so this store starts out blocked and the
    // answer brings no change to refuse.
    EXPECT_EQ(mensagemDe([&] { esperar(service->validarComCloud(jaBloqueada)); }), QString());
    // Both calls read the table and then look for a sale on it. The first did so too, which shows
    // that the refusal comes after both reads.
    EXPECT_EQ(nuvem.chamadas, (std::vector<QString>{QStringLiteral("mesa m7"), QStringLiteral("vendaDaMesa m7"), QStringLiteral("mesa m7"),
                                                    QStringLiteral("vendaDaMesa m7")}));

    // A free table another device opened meanwhile: its sale is stored and the new, unsaved
    // sale store takes it over, so the caller goes on with that sale.
    bloqueada.bloqueada = false;
    nuvem.mesa = bloqueada;
    // Frees the local row again; otherwise the next card would start out blocked.
    mesas->update(bloqueada, true);
    // abrir() saves through the sale service, which has no synchronisation, so the base has to be
    // off for this one step.
    BaseCentralizadaContext::install(nullptr);
    VendaDto outra = abrir();
    BaseCentralizadaContext::install(std::make_shared<BaseAtivaMesas>());
    const QString idOutra = *outra.base.id;
    // Only the base has it now.
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const char* tabela : {"venda_forma_pagamento", "venda_item", "venda_atendimento", "venda_taxa_servico", "venda"})
        db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(tabela));
    db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // A note that was never stored here, so finding it in the row proves that the base's copy was
    // saved.
    outra.observacao = QStringLiteral("da outra");
    nuvem.vendaDaMesa = outra;
    nuvem.chamadas.clear();
    auto mesa = entrada();
    // A store made from an empty DTO is the new, unsaved sale of a screen that has just opened the
    // table.
    auto nova = VendaStoreFactory::fromDto(VendaDto{});
    EXPECT_EQ(mensagemDe([&] { esperar(service->validarComCloud(mesa, nullptr, nova)); }), QString());
    EXPECT_EQ(nova->base.peek().id, idOutra);
    EXPECT_EQ(nova->observacao.peek(), QStringLiteral("da outra"));
    // The card store had no sale before the call, so all three change together: the new sale
    // store, the card and the database row.
    ASSERT_TRUE(mesa->venda.peek());
    EXPECT_EQ(mesa->venda.peek()->idVenda, idOutra);
    EXPECT_EQ(coluna(QStringLiteral("SELECT observacao FROM venda WHERE id_venda = ?"), {idOutra}).toString(), QStringLiteral("da outra"));

    // The sale finished by another device: stored here, then refused.
    VendaDto finalizada = service->getVendaById(idOutra).value();
    finalizada.dataHoraFinalizada = QDateTime::currentDateTime();
    finalizada.versao += 3;
    // With a known sale the base is asked by its id, so the newer copy goes in venda; vendaDaMesa
    // still holds the open one.
    nuvem.venda = finalizada;
    auto ocupada = entrada();
    auto vendaStore = VendaStoreFactory::fromDto(service->getVendaById(idOutra));
    EXPECT_EQ(mensagemDe([&] { esperar(service->validarComCloud(ocupada, vendaStore->atendimento.peek(), vendaStore)); }),
              QStringLiteral("A venda foi finalizada por outro dispositivo."));
    EXPECT_TRUE(vendaStore->dataHoraFinalizada.peek());
    EXPECT_FALSE(coluna(QStringLiteral("SELECT data_hora_finalizada FROM venda WHERE id_venda = ?"), {idOutra}).isNull());

    // Deleted elsewhere, same way.
    finalizada.dataHoraFinalizada.reset();
    // The finish date was cleared first, so the refusal below can come only from the removal date.
    finalizada.base.dataHoraDeletado = QDateTime::currentDateTime();
    nuvem.venda = finalizada;
    auto excluida = VendaStoreFactory::fromDto(VendaRepositoryLocal().getById(idOutra, true));
    ASSERT_TRUE(excluida);
    // Neither card nor attendance is passed: the sale alone is enough for the check.
    EXPECT_EQ(mensagemDe([&] { esperar(service->validarComCloud(nullptr, nullptr, excluida)); }),
              QStringLiteral("A venda foi excluída por outro dispositivo."));

    // Without the synchronisation bound the reads are refused.
    criar(nullptr, false);
    // The base still answers 423, so the newer records have to be read, and with no reader bound
    // the call stops with a message.
    EXPECT_EQ(mensagemDe([&] { esperar(service->validarComCloud(entrada())); }),
              QStringLiteral("A sincronização dos atendimentos com a base centralizada não está disponível."));
}

TEST_F(MesaComandaServiceTest, ClosingAsksSendsTheOrderWhenATerminalIsChosenAndStoresTheFlag)
{
    auto api = std::make_shared<OrdensGravadas>();
    // Replaces the service with one that uses the recording client, so no order request leaves the
    // process.
    criar(api);
    const VendaDto v = abrir();
    // The attendance is read anew for each attempt, so the versions raised by one attempt do not
    // spoil the next.
    const auto fechar = [&](PerguntasFechamento p) {
        VendaAtendimentoDto a = atendimentoGravado(v);
        a.emFechamento = true;
        return esperar(service->updateEmFechamento(a, std::move(p)));
    };

    // Declined: nothing stored.
    EXPECT_FALSE(fechar(respostas(false)));
    EXPECT_EQ(coluna(QStringLiteral("SELECT em_fechamento FROM venda_atendimento")).toInt(), 0);

    // No linked terminal: only the confirmation.
    perguntas.clear();
    // Taken after the declined attempt, so the step of one checked below belongs to the accepted
    // closing alone.
    const int versao = atendimentoGravado(v).versao;
    const auto semTerminal = fechar(respostas(true));
    ASSERT_TRUE(semTerminal);
    // The terminal list is empty, so the question about terminals is not asked at all.
    EXPECT_EQ(perguntas, QStringList{QStringLiteral("fechar")});
    EXPECT_EQ(semTerminal->versao, versao + 1);
    EXPECT_EQ(coluna(QStringLiteral("SELECT em_fechamento || '/' || versao FROM venda_atendimento")).toString(),
              QStringLiteral("1/%1").arg(versao + 1));

    // A terminal list: stopping there stores nothing; IGNORAR (or idPos 0) sends nothing.
    terminais = {OrdemPagamentoConfigPosDto(QStringLiteral("pos1"), 12, QStringLiteral("Caixa 2"), QStringLiteral("SER-1"))};
    // Reset with SQL and not through the service, which would ask the reopening question and raise
    // versions.
    db().execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = 0"));
    perguntas.clear();
    EXPECT_FALSE(fechar(respostas(true, std::nullopt)));
    EXPECT_TRUE(fechar(respostas(true, OrdemPagamentoConfigPosDto::ignorar())));
    // The row already has the flag from the call above, yet the terminal question is asked again:
    // it follows the value requested and not the one stored. The three attempts therefore log
    // "terminal 1" three times.
    EXPECT_TRUE(fechar(respostas(true, OrdemPagamentoConfigPosDto(QStringLiteral("x"), 0, QStringLiteral("Sem id"), QString()))));
    EXPECT_TRUE(api->chamadas.empty());
    EXPECT_EQ(perguntas.count(QStringLiteral("terminal 1")), 3);
    EXPECT_FALSE(perguntas.contains(QStringLiteral("ordem 321")));

    // A real terminal: the order is sent, kept pending on the sale, and the flag is stored over
    // the version the sale's save raised.
    perguntas.clear();
    const auto comOrdem = fechar(respostas(true, terminais.front()));
    ASSERT_TRUE(comOrdem);
    // One send, with the sale's id and the terminal's idPos 12, and no cancellation, because the
    // save that followed succeeded.
    EXPECT_EQ(api->chamadas, (std::vector<QString>{QStringLiteral("enviar %1 12").arg(*v.base.id)}));
    EXPECT_EQ(perguntas.last(), QStringLiteral("ordem 321"));
    const VendaDto salva = service->getVendaById(*v.base.id).value();
    ASSERT_EQ(salva.ordensPagamento.size(), 1u);
    EXPECT_EQ(salva.ordensPagamento[0].idOrdemPagamento, 321);
    EXPECT_EQ(salva.ordensPagamento[0].status, EnumStatusOrdemPagamento::pendente);
    EXPECT_EQ(salva.ordensPagamento[0].nomePOS, QStringLiteral("Caixa 2"));
    // The sale is saved with its order first and the flag after it, so the returned attendance
    // must carry the last version stored; with an older one the caller's next save would start
    // from an outdated copy.
    EXPECT_EQ(salva.atendimento->versao, comOrdem->versao);
    EXPECT_TRUE(salva.atendimento->emFechamento);
    // The grid card shows that order.
    EXPECT_EQ(service->getById(*salva.atendimento->base.id)->ordemPagamento->idOrdemPagamento, 321);
}

// The real client posts the order built from the sale; the service's answer gives its number.
// A refused or unreadable answer stores nothing. And a save that fails after the order reached
// the terminal takes the order back.
TEST_F(MesaComandaServiceTest, AnOrderNothingHereWouldKnowIsNeverLeftOnTheTerminal)
{
    VendaDto aberta = abrir();
    // Saved again without payment, which is why the order posted below has an empty list of
    // payments.
    aberta.pagamento = {};
    aberta.valorPago = 0;
    const VendaDto v = vendas->saveOrUpdate(aberta);
    terminais = {OrdemPagamentoConfigPosDto(QStringLiteral("pos1"), 12, QStringLiteral("Caixa 2"), QStringLiteral("SER-1"))};
    VendaAtendimentoDto a = atendimentoGravado(v);
    a.emFechamento = true;
    // Checks both traces of a closing, the order row and the flag, since a failed attempt must
    // leave neither.
    const auto nadaGravado = [&] {
        EXPECT_EQ(coluna(QStringLiteral("SELECT COUNT(*) FROM venda_ordem_pagamento")).toInt(), 0);
        EXPECT_EQ(coluna(QStringLiteral("SELECT em_fechamento FROM venda_atendimento")).toInt(), 0);
    };
    // Answers in turn: a failure, an order without its keys, the stored order.
    ordens.answer("POST", "/api/ordemPagamento", ScriptedAnswer(500, R"({"message":"indisponível"})"));
    ordens.answer("POST", "/api/ordemPagamento", ScriptedAnswer(200, R"({"data":{"idPOS":12}})"));
    ordens.answer("POST", "/api/ordemPagamento", ScriptedAnswer(200, R"({"data":{"id":77,"idPOS":12,"dataHoraCriada":"2026-12-16T20:00:00","titulo":"Mesa 7","subtitulo":"","observacoes":"","itens":[{"id":5,"idOrdemPagamento":77,"nome":"Produto p","quantidade":1,"valorUnitario":10,"subitens":[],"desconto":0,"acrescimo":0,"cancelado":false}],"desconto":0,"acrescimo":0,"total":10,"pagamentos":[],"taxas":[],"pos":{"serial":"SER-1"}}})"));
    // The same attendance a is used for all three attempts. That works because a failed attempt
    // stores nothing, so its version is still the current one.
    EXPECT_FALSE(mensagemDe([&] { esperar(service->updateEmFechamento(a, respostas(true, terminais.front()))); }).isEmpty());
    nadaGravado();
    // The status is 200 here, but the body lacks fields an order needs. The message names one of
    // them, and the closing stops as it does for a failed request.
    EXPECT_EQ(mensagemDe([&] { esperar(service->updateEmFechamento(a, respostas(true, terminais.front()))); }),
              QStringLiteral("Resposta inválida do serviço de ordens de pagamento: campo \"dataHoraCriada\"."));
    nadaGravado();

    // The service answers the order it stored with its number and terminal.
    ASSERT_TRUE(esperar(service->updateEmFechamento(a, respostas(true, terminais.front()))));
    // The last request is the one that was accepted; the two before it belong to the failed
    // attempts.
    const auto pedidos = ordens.requests();
    const auto corpo = nlohmann::ordered_json::parse(pedidos.back().body);
    std::vector<std::string> chaves;
    for (auto it = corpo.begin(); it != corpo.end(); ++it) chaves.push_back(it.key());
    // ordered_json keeps the order of the body, so this checks the order of the keys as well as
    // their names, including those with no value for this sale.
    EXPECT_EQ(chaves, (std::vector<std::string>{"id", "idPOS", "dataHoraCriada", "dataHoraFinalizada", "titulo", "subtitulo", "nomeCliente",
                                                "cpfCnpjCliente", "enderecoCliente", "telefoneCliente", "observacoes", "itens", "desconto",
                                                "acrescimo", "total", "pagamentos", "taxas"}));
    EXPECT_EQ(corpo["idPOS"], 12);
    EXPECT_EQ(corpo["titulo"], "Mesa 7");
    EXPECT_EQ(corpo["total"], 10.0);
    ASSERT_EQ(corpo["itens"].size(), 1u);
    EXPECT_EQ(corpo["itens"][0]["nome"], "Produto p");
    EXPECT_TRUE(corpo["pagamentos"].empty());
    // 77 is the number in the service's answer, so the sale keeps what the service gave and
    // nothing chosen here.
    EXPECT_EQ(service->getVendaById(*v.base.id)->ordensPagamento.at(0).idOrdemPagamento, 77);
    // Back to no order and an open bill, so that the zeros checked at the end speak for the last
    // attempt alone.
    db().execute(QStringLiteral("DELETE FROM venda_ordem_pagamento"));
    db().execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = 0"));
    // The successful closing raised the versions, so the old copy can no longer be used.
    a = atendimentoGravado(v);
    a.emFechamento = true;

    auto api = std::make_shared<OrdensGravadas>();
    criar(api);
    // With the base on and no sale synchronisation the sale save fails after the send.
    BaseCentralizadaContext::install(std::make_shared<BaseAtivaMesas>());
    EXPECT_FALSE(mensagemDe([&] { esperar(service->updateEmFechamento(a, respostas(true, terminais.front()))); }).isEmpty());
    // The cancellation names 321, the number the send returned, so the order taken back is the one
    // that was sent.
    EXPECT_EQ(api->chamadas, (std::vector<QString>{QStringLiteral("enviar %1 12").arg(*v.base.id), QStringLiteral("cancelar 321")}));
    EXPECT_EQ(coluna(QStringLiteral("SELECT COUNT(*) FROM venda_ordem_pagamento")).toInt(), 0);
    EXPECT_EQ(coluna(QStringLiteral("SELECT em_fechamento FROM venda_atendimento")).toInt(), 0);
}

TEST_F(MesaComandaServiceTest, ReopeningCancelsEachPendingOrderOnTheServiceAndSavesEachTime)
{
    ordens.setDefault(ScriptedAnswer(200, R"({"data":{}})"));
    // Two pending orders around a finished one: 41 and 43 have to be cancelled, and 42 must be
    // left as it is.
    const VendaDto v = abrir(QStringLiteral("m7"), {ordem(41), ordem(42, EnumStatusOrdemPagamento::finalizada), ordem(43)});
    // The flag is set with SQL, because closing through the service could add questions and orders
    // of its own.
    db().execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = 1"));
    // Read after the sale was saved with its orders, so the difference checked below comes from
    // the reopening alone.
    const int versaoVenda = service->getVendaById(*v.base.id)->versao;
    VendaAtendimentoDto a = atendimentoGravado(v);
    a.emFechamento = false;

    // Declined: nothing cancelled.
    EXPECT_FALSE(esperar(service->updateEmFechamento(a, respostas(false))));
    EXPECT_EQ(ordens.requestCount(), 0u);

    const auto reaberto = esperar(service->updateEmFechamento(a, respostas(true)));
    ASSERT_TRUE(reaberto);
    const auto pedidos = ordens.requests();
    // Two requests for three orders: the finished 42 is never sent for cancellation. The declined
    // attempt before this one sent nothing.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].method + " " + pedidos[0].path, "DELETE /api/ordemPagamento/41");
    EXPECT_EQ(pedidos[1].method + " " + pedidos[1].path, "DELETE /api/ordemPagamento/43");
    const VendaDto salva = service->getVendaById(*v.base.id).value();
    // One save for each cancelled order, so two orders raise the version by two. The first
    // cancellation is thus stored on its own and does not wait for the second.
    EXPECT_EQ(salva.versao, versaoVenda + 2);
    // Each order reads as number, status and whether it is removed. 41:2:1 and 43:2:1 took status
    // 2 and a removal date, while 42:1:0 keeps its status and stays live. The inner ORDER BY fixes
    // the order in which the orders are joined.
    EXPECT_EQ(coluna(QStringLiteral("SELECT group_concat(id_ordem_pagamento || ':' || status || ':' || (data_hora_deletado IS NOT NULL), ',') "
                                    "FROM (SELECT * FROM venda_ordem_pagamento ORDER BY id_ordem_pagamento)"))
                  .toString(),
              QStringLiteral("41:2:1,42:1:0,43:2:1"));
    EXPECT_EQ(coluna(QStringLiteral("SELECT em_fechamento FROM venda_atendimento")).toInt(), 0);
    // The attendance given back carries the version found in the row after all the saves, so the
    // caller can go on with it.
    EXPECT_EQ(reaberto->versao, salva.atendimento->versao);

    // A sale no longer here: no question, the flag is stored.
    perguntas.clear();
    // Still the real attendance by its own id; only the sale it points to does not exist.
    VendaAtendimentoDto orfao = a;
    orfao.idVenda = QStringLiteral("nenhuma");
    orfao.emFechamento = true;
    // Put back to 1 so that the 0 checked at the end can come only from the call below.
    db().execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = 1"));
    orfao.emFechamento = false;
    EXPECT_TRUE(esperar(service->updateEmFechamento(orfao, respostas(true))));
    // The answers given would have confirmed, so an empty log shows that the question was skipped
    // and not just accepted.
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_EQ(coluna(QStringLiteral("SELECT em_fechamento FROM venda_atendimento")).toInt(), 0);
}
