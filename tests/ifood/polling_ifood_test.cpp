/*
 * Runs the polling service of the real root module against the marketplace fake, with a timer that
 * moves when the test says so. The fake queues events, a tick makes the poller fetch and handle
 * them, and the tests then compare the stored sales, the acknowledgements the fake received and
 * what the recorders for desk, sound and notice noted down. The poller must be started, and its
 * runner finished, before a tick has a timer to fire. Settings are changed by saving the row
 * again, and one test builds two pollers by hand to let them compete for the same row.
 */
#include <gtest/gtest.h>

#include "app_controller.h"
#include "app_module.h"
#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "pedidos_ifood_fixture.h"

using test_support::FakeIFood;

namespace {

// The poller's timer, ticked by the test.
struct Relogio : IFabricaTemporizadorPolling {
    // Shared by the factory and the handle, so a test can still read the period and the active
    // flag after the poller has dropped its timer.
    struct Estado {
        std::chrono::milliseconds periodo{0};
        std::function<void()> tick;
        bool ativo = true;
    };
    // The owner of the handle stops the timer by destroying it: the destructor clears the flag,
    // and tick then passes over that timer.
    struct Handle : ITemporizadorPolling {
        std::shared_ptr<Estado> e;
        ~Handle() override { e->ativo = false; }
    };
    std::unique_ptr<ITemporizadorPolling> criar(std::chrono::milliseconds periodo, std::function<void()> tick) override
    {
        auto e = std::make_shared<Estado>();
        e->periodo = periodo;
        e->tick = std::move(tick);
        // The record is never taken out of the list, so criados also holds ended timers; use
        // ativos to count the running ones.
        criados.push_back(e);
        auto h = std::make_unique<Handle>();
        h->e = e;
        return h;
    }
    // Adds each flag as 0 or 1: after a start, a stop and a second start there are two records and
    // the sum is 1.
    int ativos() const
    {
        int n = 0;
        for (const auto& e : criados) n += e->ativo;
        return n;
    }
    void tick()
    {
        // Works on a copy because a callback may create a timer, and growing the vector would
        // invalidate the loop's iterators. The flag is read when its turn comes, so a timer ended
        // by an earlier callback is skipped.
        const auto copia = criados;
        for (const auto& e : copia)
            if (e->ativo) e->tick();
    }
    std::vector<std::shared_ptr<Estado>> criados;
};

// The open delivery desk as the poller sees it: records its reloads and actions.
struct DeskGravadora : IDeliveryDeskPolling {
    // The co_return makes this a coroutine, as the interface's return type needs; it finishes
    // without waiting for anything.
    QCoro::Task<void> load() override
    {
        ++cargas;
        co_return;
    }
    std::vector<std::shared_ptr<VendaStore>> pedidos() const override { return abertos; }
    // Notes the id and then really deletes the sale, so that a test finds it gone from the
    // database and can also tell that the deletion went through the desk.
    QCoro::Task<void> deletePedido(std::shared_ptr<VendaStore> pedido) override
    {
        const VendaDto v = pedido->toDto();
        excluidos.push_back(v.base.id.value_or(QString()));
        VendaRepositoryLocal().deletePedidoIFood(v, true, std::nullopt);
        co_return;
    }
    void updateStatusPedidoDelivery(const VendaDto& venda) override { status.push_back(venda.base.id.value_or(QString())); }

    int cargas = 0;
    std::vector<std::shared_ptr<VendaStore>> abertos;
    std::vector<QString> excluidos, status;
};

// Keeps each call as a pair of integrator and continuous flag, so {1, true} is a continuous ring
// for integrator 1.
struct SomGravador : IAvisoSonoroDelivery {
    void play(int integrador, bool continuo) override { tocados.push_back({integrador, continuo}); }
    std::vector<std::pair<int, bool>> tocados;
};

// Keeps how many sales each notice carried, which lets a test tell one notice for two sales from
// two notices.
struct AvisoGravador : INotificacaoNovosPedidos {
    void notificarNovosPedidos(const std::vector<VendaDto>& vendas, int integrador) override
    {
        avisos.push_back({vendas.size(), integrador});
    }
    std::vector<std::pair<size_t, int>> avisos;
};

// The root module with the desk's stand-ins and the test's timer bound.
class RaizPolling : public AppModule {
public:
    // The application's bindings go in first and the test's four after them. They bind the
    // module's own members, so what the poller does with them can be read through raiz.
    void binds(Injector& i) override
    {
        AppModule::binds(i);
        i.bindInstance<IFabricaTemporizadorPolling>(relogio);
        i.bindInstance<IDeliveryDeskPolling>(desk);
        i.bindInstance<IAvisoSonoroDelivery>(som);
        i.bindInstance<INotificacaoNovosPedidos>(aviso);
    }
    // Created with the module itself, so they exist before binds hands them out.
    std::shared_ptr<Relogio> relogio = std::make_shared<Relogio>();
    std::shared_ptr<DeskGravadora> desk = std::make_shared<DeskGravadora>();
    std::shared_ptr<SomGravador> som = std::make_shared<SomGravador>();
    std::shared_ptr<AvisoGravador> aviso = std::make_shared<AvisoGravador>();
};

const char* kPolling = "/order/v1.0/events:polling";
const char* kAck = "/order/v1.0/events/acknowledgment";

}  // namespace

// Starts the root module over the prepared database and takes the poller from it. The inherited
// pedidos is a separate order service, but it reads the same stored rows as the one in the
// injector.
class PollingIFoodTest : public PedidosIFoodFixture {
protected:
    void SetUp() override
    {
        // The database and the settings row must exist before the root module starts.
        PedidosIFoodFixture::SetUp();
        raiz = std::make_shared<RaizPolling>();
        // start returns a reference to the scope; its address is kept so that TearDown can pop
        // that same scope.
        scope = &raiz->start(injector, "root");
        poller = injector.get<AppController>()->pollingIFood;
        ASSERT_TRUE(poller);
    }
    void TearDown() override
    {
        // The order matters: stop the poller, let pending work settle, release the poller, pop its
        // scope, and only then take down the base fixture. The null checks are for a SetUp that
        // ended early, since TearDown runs even then.
        if (poller) poller->stop();
        settle();
        poller.reset();
        if (scope) injector.popScope(*scope);
        PedidosIFoodFixture::TearDown();
    }
    void iniciar()
    {
        // start returns before its runner is done, hence the wait of up to 5 seconds. A failed
        // ASSERT in a helper like this leaves the helper, not the test that called it.
        poller->start();
        ASSERT_TRUE(waitUntil([&] { return poller->runnerTerminou(); }, 5000));
    }
    // One tick of the timer, waited until its poll ended.
    void tick()
    {
        raiz->relogio->tick();
        ASSERT_TRUE(waitUntil([&] { return !poller->ocupado(); }, 20000));
    }
    // Keeps the row that saveOrUpdate returns, so changes add up: a later call that only turns
    // acceptance off leaves the sound settings of an earlier call in place.
    void configurar(const std::function<void(ConfiguracaoIFoodDto&)>& f)
    {
        f(config);
        config = service->saveOrUpdate(config);
    }
    // Gives nothing for a deleted sale, which is how the tests check for a cancellation.
    std::optional<VendaDto> venda(const QString& orderId) { return VendaRepositoryLocal().getByIdIFood(orderId); }
    // Counts rather than fetches, so a duplicate sale for the same order shows up as 2.
    int vendasDoPedido(const QString& orderId)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE delivery_ifood_id = ? AND data_hora_deletado IS NULL"), {orderId});
    }

    // Declared before the module and the poller, so it is destroyed after them; members go in
    // reverse order. scope is borrowed and is not freed here.
    Injector injector;
    BindingScope* scope = nullptr;
    std::shared_ptr<RaizPolling> raiz;
    std::shared_ptr<PollingIFoodService> poller;
};

// Follows one order from the marketplace to a stored sale, then sends the same event again to show
// that it is acknowledged without being imported twice.
TEST_F(PollingIFoodTest, UmPedidoNoMarketplaceViraVendaNoProximoTickEOEventoEReconhecidoUmaVez)
{
    configurar([](ConfiguracaoIFoodDto& c) {
        c.avisoSonoro = true;
        c.avisoSonoroContinuo = true;
        c.notificacaoHabilitada = true;
    });
    // The one poller of the global state is the one the screens start.
    EXPECT_EQ(static_cast<IPollingIFood*>(poller.get()), injector.get<IPollingIFood>().get());
    iniciar();
    // One timer of 30 s, and nothing asked before its first tick.
    ASSERT_EQ(raiz->relogio->ativos(), 1);
    // back() is the newest timer, the one this start created.
    EXPECT_EQ(raiz->relogio->criados.back()->periodo, std::chrono::milliseconds(30000));
    const std::string ev = fake->fazerPedido("o-1", pedidoBase("o-1").dump());
    EXPECT_EQ(fake->contar("GET", kPolling), 0u);

    tick();
    const auto v = venda(QStringLiteral("o-1"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->delivery->status, EnumDeliveryPedidoStatus::aguardandoConfirmacao);
    EXPECT_TRUE(v->codigoVenda.has_value());
    // A lower bound, because the number of reloads in one poll is not part of what is checked.
    EXPECT_GE(raiz->desk->cargas, 1);
    // Acceptance off and the continuous sound on: the sound keeps ringing.
    EXPECT_EQ(raiz->som->tocados, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(raiz->aviso->avisos, (std::vector<std::pair<size_t, int>>{{1, 1}}));
    EXPECT_EQ(fake->acks(ev), 1u);
    EXPECT_TRUE(fake->eventosPendentes().empty());
    // The request as the marketplace wants it.
    const auto reqs = fake->requests();
    // Looks for the first polling request, since other calls are in the same record. The merchant
    // in its header is the one named in the base order.
    const auto poll = std::find_if(reqs.begin(), reqs.end(), [](const auto& r) { return r.path == kPolling; });
    ASSERT_NE(poll, reqs.end());
    EXPECT_EQ(poll->headers.find("x-polling-merchants")->second, "m-1");

    // Nothing new: 204, no acknowledgement sent.
    tick();
    // Still the one from the first poll: an answer without events leads to no POST.
    EXPECT_EQ(fake->contar("POST", kAck), 1u);
    // The same event again (redelivered, and twice in one answer): no second sale, no sound.
    fake->reenviarEvento(ev);
    // Together with the redelivery above, the next answer holds the same id more than once.
    fake->repetirEvento(ev);
    tick();
    EXPECT_EQ(vendasDoPedido(QStringLiteral("o-1")), 1);
    // One more than before, not one per copy: the repeated ids of one answer are merged into a
    // single acknowledgement.
    EXPECT_EQ(fake->acks(ev), 2u);
    EXPECT_EQ(raiz->som->tocados.size(), 1u);
    const auto ultimo = fake->requests().back();
    // The acknowledgement is the last request of the poll, and its body is compared whole, so a
    // second entry for the same id would fail here.
    EXPECT_EQ(ultimo.path, kAck);
    EXPECT_EQ(ultimo.body, "[{\"id\":\"" + ev + "\"}]");
}

// Covers both ways to confirm: first the poller does it by itself, then the desk's calls go
// through the order service and come back as events.
TEST_F(PollingIFoodTest, AceiteAutomaticoConfirmaUmaVezEAsAcoesDaDeskVoltamComoEventos)
{
    configurar([](ConfiguracaoIFoodDto& c) {
        c.aceitarPedidoAutomaticamente = true;
        c.avisoSonoro = true;
        c.avisoSonoroContinuo = true;
    });
    iniciar();
    fake->fazerPedido("o-a", pedidoBase("o-a").dump());
    tick();
    // Exactly one confirmation was sent, and in the same tick the sale reached the open status
    // without passing through the desk.
    EXPECT_EQ(fake->contar("POST", "/order/v1.0/orders/o-a/confirm"), 1u);
    EXPECT_EQ(venda(QStringLiteral("o-a"))->delivery->status, EnumDeliveryPedidoStatus::aberto);
    // Accepted by itself: one ring, never the continuous one.
    EXPECT_EQ(raiz->som->tocados, (std::vector<std::pair<int, bool>>{{1, false}}));

    // Acceptance off: the desk confirms and dispatches through the order service.
    configurar([](ConfiguracaoIFoodDto& c) { c.aceitarPedidoAutomaticamente = false; });
    fake->fazerPedido("o-d", pedidoBase("o-d").dump());
    tick();
    ASSERT_EQ(venda(QStringLiteral("o-d"))->delivery->status, EnumDeliveryPedidoStatus::aguardandoConfirmacao);
    // Taken from the root module, so these are the calls a screen would make. Confirm comes before
    // dispatch, and the fake's state shows the last of the two.
    auto pedidosRaiz = injector.get<IOrderIFoodService>();
    pedidosRaiz->confirm(QStringLiteral("o-d"));
    pedidosRaiz->dispatch(QStringLiteral("o-d"));
    EXPECT_EQ(fake->estadoPedido("o-d"), "DISPATCHED");
    // Not asked for, so not sent...
    tick();
    // The fake already says DISPATCHED while the stored sale has not moved: in this flow its
    // status follows the events, not the direct calls.
    EXPECT_EQ(venda(QStringLiteral("o-d"))->delivery->status, EnumDeliveryPedidoStatus::aguardandoConfirmacao);
    // ...until the marketplace sends them anyway: confirmed, then out for delivery.
    fake->setIgnorarFiltro(true);
    tick();
    // Both held-back events arrive in one poll, and the later one decides the final status.
    EXPECT_EQ(venda(QStringLiteral("o-d"))->delivery->status, EnumDeliveryPedidoStatus::saiuParaEntrega);
    EXPECT_TRUE(fake->eventosPendentes().empty());
}

// Sets up seven orders, five that import and two that fail, and then sends each a different kind
// of cancellation event to see which sale, note or error row changes.
TEST_F(PollingIFoodTest, CancelamentosRecusasEPedidosDoClienteMudamAVendaComoOMarketplaceDiz)
{
    iniciar();
    for (const char* id : {"o-c", "o-desk", "o-r", "o-n", "o-s"}) fake->fazerPedido(id, pedidoBase(id).dump());
    ojson semProduto = pedidoBase("o-e");
    // No product has this code, so the import fails and leaves an error row in place of a sale.
    // The same JSON is used again below with another id.
    semProduto["items"][0]["externalCode"] = "Pnao-existe";
    fake->fazerPedido("o-e", semProduto.dump());
    semProduto["id"] = "o-f";
    fake->fazerPedido("o-f", semProduto.dump());
    tick();
    ASSERT_EQ(errosVivos(), 2);
    // Kept because the refusal must quote this earlier text instead of replacing it.
    const QString erroAntes = pedidos->getOrderErrorByOrderId(QStringLiteral("o-f"))->error;
    ASSERT_EQ(vendasVivas(), 5);

    // The five good orders differ in nothing but their id, so the note of "o-s" is also the
    // starting note of "o-r" and "o-n" in the checks below.
    const QString notaAntes = venda(QStringLiteral("o-s"))->observacao.value_or(QString());
    // The desk shows one of them.
    raiz->desk->abertos = {VendaStoreFactory::fromDto(*venda(QStringLiteral("o-desk")))};
    // These calls only queue events at the fake; the sales change when the next tick fetches all
    // seven in one poll.
    fake->cancelarPedido("o-c");
    fake->cancelarPedido("o-desk");
    fake->cancelarPedido("o-e");
    fake->clientePedeCancelamento("o-r", "d-1", "Demorou demais");
    fake->clientePedeCancelamento("o-n", "d-2", "Mudei de ideia");
    fake->recusarCancelamento("o-s", "Fora do prazo");
    fake->recusarCancelamento("o-f", "Fora do prazo");
    tick();
    // Cancelled by iFood, not on the desk: deleted here with the flag; on the desk: through it.
    EXPECT_FALSE(venda(QStringLiteral("o-c")));
    // Plain SQL, because the deleted row is still in the table while venda no longer returns it.
    EXPECT_EQ(contar(QStringLiteral("SELECT delivery_ifood_cancelado_pelo_ifood FROM venda WHERE delivery_ifood_id = 'o-c'")), 1);
    // One entry out of two cancelled sales: "o-desk" was open on the desk, "o-c" was not and so
    // bypassed it.
    EXPECT_EQ(raiz->desk->excluidos.size(), 1u);
    EXPECT_FALSE(venda(QStringLiteral("o-desk")));
    // The failed import's row goes with its cancellation; a refusal is told on the other's.
    EXPECT_EQ(errosVivos(), 1);
    EXPECT_EQ(pedidos->getOrderErrorByOrderId(QStringLiteral("o-f"))->error,
              QStringLiteral("O iFood recusou o cancelamento do pedido. Motivo:\n\"Fora do prazo\"\n\nErro anterior: \"") + erroAntes +
                  QStringLiteral("\""));
    // The customer's request: flagged, its message on the note.
    const auto r = venda(QStringLiteral("o-r"));
    EXPECT_TRUE(r->delivery->iFood->consumidorSolicitouCancelamento);
    EXPECT_EQ(r->observacao.value_or(QString()),
              notaAntes + QStringLiteral("* O cliente enviou um pedido de cancelamento. Motivo: \"Demorou demais\".\n"));
    // A refused cancellation of a sale with neither flag changes nothing.
    EXPECT_EQ(venda(QStringLiteral("o-s"))->observacao.value_or(QString()), notaAntes);

    // Accepted: cancelled; denied: the flag cleared, the note kept.
    fake->cancelamentoAceito("o-r");
    // Both answers arrive in one poll, for two sales that were flagged alike, so the difference
    // below comes from the answers.
    fake->cancelamentoNegado("o-n");
    tick();
    EXPECT_FALSE(venda(QStringLiteral("o-r")));
    const auto n = venda(QStringLiteral("o-n"));
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->delivery->iFood->consumidorSolicitouCancelamento);
    EXPECT_EQ(n->observacao.value_or(QString()),
              notaAntes + QStringLiteral("* O cliente enviou um pedido de cancelamento. Motivo: \"Mudei de ideia\".\n"));
    EXPECT_TRUE(fake->eventosPendentes().empty());
    // Three ticks brought changes, so at least one reload for each.
    EXPECT_GE(raiz->desk->cargas, 3);
}

// Runs one failure after another with the same poller, so anything a case leaves behind would show
// in the next. Each case must still end with one sale and one acknowledgement.
TEST_F(PollingIFoodTest, UmaFalhaEmQualquerChamadaTerminaOPollSemPerderNada)
{
    struct Caso {
        // The path may hold "o-{}", which the loop replaces with the case's own order id.
        const char* metodo;
        std::string path;
        FakeIFood::Falha falha;
    };
    const std::vector<Caso> casos = {
        {"GET", kPolling, FakeIFood::Falha::muitas429},
        {"GET", kPolling, FakeIFood::Falha::erro500},
        {"GET", "/order/v1.0/orders/o-{}", FakeIFood::Falha::muitas429},
        {"GET", "/order/v1.0/orders/o-{}", FakeIFood::Falha::indisponivel503},
        {"GET", "/order/v1.0/orders/o-{}", FakeIFood::Falha::cortarCorpo},
        // The token expired between the polling and the order: renewed, and the order is taken.
        {"GET", "/order/v1.0/orders/o-{}", FakeIFood::Falha::nao401},
        {"POST", kAck, FakeIFood::Falha::cortarCorpo},
    };
    iniciar();
    int i = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.metodo) + " " + c.path + " #" + std::to_string(i));
        // The index moves on here, after the trace has used it: the first case is traced as #0 and
        // uses order "o-0".
        const std::string id = "o-" + std::to_string(i++);
        std::string path = c.path;
        // Replaces the four characters of the placeholder: in the third case, index 2, the path
        // ends in "o-2". Paths without it stay as they are.
        if (const auto p = path.find("o-{}"); p != std::string::npos) path.replace(p, 4, id);
        const std::string ev = fake->fazerPedido(id, pedidoBase(id).dump());
        fake->roteirizar(c.metodo, path, {c.falha});
        // Two ticks, because the first may end at the scripted failure and the second then has to
        // finish the work from what is still pending.
        tick();
        tick();
        EXPECT_EQ(vendasDoPedido(QString::fromStdString(id)), 1);
        // Exactly one, also in the case where the answer to the acknowledgement itself was cut
        // off.
        EXPECT_EQ(fake->acks(ev), 1u);
        EXPECT_TRUE(fake->eventosPendentes().empty());
        EXPECT_TRUE(poller->acknowledgmentsPendentes().empty());
    }
    // A failed call is not a failed import: none of the cases may leave an error row.
    EXPECT_EQ(errosVivos(), 0);
}

// Feeds the poller answers and events it cannot use, and separates those it must acknowledge from
// those it must leave waiting.
TEST_F(PollingIFoodTest, RespostasEEventosMalFormadosNaoParamOPoll)
{
    iniciar();
    // Not a list: nothing handled, nothing sent; the pending ids wait.
    const std::string ev = fake->fazerPedido("o-1", pedidoBase("o-1").dump());
    // Status 200 with a valid JSON object where a list is expected, so the shape of the body has
    // to be checked as well as the status.
    fake->roteirizar("GET", kPolling, {FakeIFood::Falha::corpo, {}, {}, "{\"id\":1}", 200});
    tick();
    EXPECT_EQ(vendasVivas(), 0);
    EXPECT_EQ(fake->contar("POST", kAck), 0u);

    // Another merchant's event is neither handled nor acknowledged; an order the marketplace no
    // longer has, or cannot be read, and an event without an order are acknowledged.
    const std::string outro = fake->fazerPedido("o-x", pedidoBase("o-x").dump(), "m-2");
    const std::string semOrdem = fake->addEvento("CAN", "");
    const std::string sumido = fake->addEvento("PLC", "o-sumido");
    // The order exists at the fake, but its id is a number where text is expected, so it is
    // fetched and then cannot be read.
    fake->addPedido("o-ruim", "{\"id\": 5}");
    const std::string ruim = fake->addEvento("PLC", "o-ruim");
    tick();
    // Imported now, since the event stayed pending after the bad answer of the first tick.
    EXPECT_EQ(vendasDoPedido(QStringLiteral("o-1")), 1);
    EXPECT_EQ(vendasDoPedido(QStringLiteral("o-x")), 0);
    // Acknowledging the three useless events keeps them from coming back at each poll. The id is
    // printed to show which one failed.
    for (const std::string& e : {ev, semOrdem, sumido, ruim}) EXPECT_EQ(fake->acks(e), 1u) << e;
    EXPECT_EQ(fake->acks(outro), 0u);
    EXPECT_EQ(fake->eventosPendentes(), std::vector<std::string>{outro});
    // The unreadable answer is kept as it came.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM event_ifood WHERE id_order = 'o-ruim'")), 1);
}

// Counts the live timers through stop and start, then starts with the integration turned off.
TEST_F(PollingIFoodTest, UmSoTemporizadorEOInicioSoComAIntegracaoLigada)
{
    iniciar();
    ASSERT_EQ(raiz->relogio->ativos(), 1);
    // Stop and start within a period: still one timer, so one poll per tick.
    poller->stop();
    // Stopping released the timer's handle, which is what clears the flag.
    EXPECT_EQ(raiz->relogio->ativos(), 0);
    iniciar();
    EXPECT_EQ(raiz->relogio->ativos(), 1);
    tick();
    // Two timers have been created by now, but one tick gives one request, so the first no longer
    // fires.
    EXPECT_EQ(fake->contar("GET", kPolling), 1u);

    // Integration off: the runner stops at once.
    poller->stop();
    configurar([](ConfiguracaoIFoodDto& c) { c.iFoodHabilitado = false; });
    iniciar();
    EXPECT_TRUE(poller->stopped());
    // With the integration off, the runner ended without leaving a timer, so nothing would poll.
    EXPECT_EQ(raiz->relogio->ativos(), 0);
}

// Two pollers share one settings row, and the device id recorded there decides which of them goes
// on polling.
TEST_F(PollingIFoodTest, ComABaseCentralizadaUmDispositivoSoFazOPolling)
{
    BaseCentralizadaDto base;
    base.ativada = true;
    base.idDispositivo = QStringLiteral("disp-a");
    // A clock of its own, apart from the root module's, so that the count below covers just the
    // two pollers built here.
    auto relogio = std::make_shared<Relogio>();
    auto novo = [&] {
        PollingIFoodService::Dependencias d;
        d.configuracao = service;
        // Holds base by reference, so a poller sees the device id as it is at the time of the
        // call. base must outlive the pollers, which it does by being declared first.
        d.baseCentralizada = [&base] { return std::optional<BaseCentralizadaDto>(base); };
        d.vendas = std::make_shared<VendaRepositoryLocal>();
        d.pedidos = [this] { return pedidos; };
        d.eventos = eventos;
        d.temporizador = [relogio](std::chrono::milliseconds p, std::function<void()> t) { return relogio->criar(p, std::move(t)); };
        return std::make_shared<PollingIFoodService>(std::move(d));
    };
    // The nil device: this one records itself and polls.
    auto a = novo();
    a->start();
    ASSERT_TRUE(waitUntil([&] { return a->runnerTerminou(); }, 5000));
    EXPECT_FALSE(a->stopped());
    // The id now stands in the stored settings, which is where the second poller will find it.
    EXPECT_EQ(service->getFirst()->idDispositivoPolling, QStringLiteral("disp-a"));
    // Another device finds it taken and stops.
    base.idDispositivo = QStringLiteral("disp-b");
    auto b = novo();
    b->start();
    ASSERT_TRUE(waitUntil([&] { return b->runnerTerminou(); }, 5000));
    EXPECT_TRUE(b->stopped());
    // The single live timer is that of a; b ended without one.
    EXPECT_EQ(relogio->ativos(), 1);
    // Stopped by hand because TearDown knows only the root module's poller.
    a->stop();
}

// The catalogue's change records for the marketplace, through the root's global state.
TEST_F(PollingIFoodTest, AsAlteracoesDoCatalogoFicamNaFilaDoIFoodUmaVezCada)
{
    // Writes through the global service and reads back through a repository of its own, so the
    // checks look at what was stored.
    auto global = injector.get<ISincronizacaoIFood>();
    SincronizacaoIFoodRepositoryLocal fila;
    global->gerarSincronizacaoIFood(QStringLiteral("produto"), QStringLiteral("hamb"));
    global->gerarSincronizacaoIFood(QStringLiteral("prod_grupo"), QStringLiteral("g-1"));
    // Repeats the first change on purpose: three calls must give two rows, with the product still
    // in first place.
    global->gerarSincronizacaoIFood(QStringLiteral("produto"), QStringLiteral("hamb"));
    const std::vector<SincronizacaoIFoodDto> linhas = fila.getAll();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(fila.count(), 2);
    EXPECT_EQ(linhas[0].nomeEntidade, QStringLiteral("produto"));
    EXPECT_EQ(linhas[1].idEntidade, QStringLiteral("g-1"));
    // The ids are text, so they are compared as numbers; as text, "10" would come before "9".
    EXPECT_LT(linhas[0].base.id->toLongLong(), linhas[1].base.id->toLongLong());
    fila.deleteRow(linhas[0]);
    // The row is already gone, so the second delete must throw. ADD_FAILURE is reached only if it
    // does not.
    try {
        fila.deleteRow(linhas[0]);
        ADD_FAILURE() << "a row deleted twice";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhum registro foi excluído."));
    }
    // Integration off: nothing is queued.
    configurar([](ConfiguracaoIFoodDto& c) { c.iFoodHabilitado = false; });
    global->gerarSincronizacaoIFood(QStringLiteral("produto"), QStringLiteral("refri"));
    // Two rows less the deleted one leaves 1, so the change to "refri" was not added.
    EXPECT_EQ(fila.count(), 1);
}
