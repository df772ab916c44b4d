// One poll of 100 PLACED events (orders of 5 items and one payment), from the polling GET to the
// acknowledgement, beside the same 102 requests as bare libcurl calls over one kept-alive
// connection plus the sales' rows as prepared inserts, one transaction per sale.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "../raw_statement.h"
#include "fake_ifood.h"
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

namespace {

using ojson = nlohmann::ordered_json;
// Orders per poll, and so the number of detail requests between the one poll and the one
// acknowledgement.
constexpr int kPedidos = 100;
// Both the products created and the lines in each order. The total of 50 in pedido() and in the
// raw payment is 5 x 10 written out, so it has to change along with this.
constexpr int kItens = 5;

// The fixture for both benchmarks: a fake iFood server, a database in a temporary folder and a
// poller wired to both. Members are destroyed in reverse order, so the poller and the
// configuration go first, then the server, and the folder last.
struct Cenario {
    QTemporaryDir dir;
    test_support::FakeIFood fake;
    std::shared_ptr<ConfiguracaoIFoodService> service;
    std::shared_ptr<PollingIFoodService> poller;
    // The access token also stored in the configuration, kept so that the raw requests are
    // authorised in the same way as the service's.
    std::string token;
    QString caPath;
    // Shared by both benchmarks, so an order id is never used twice in one run of the program.
    int sequencia = 0;

    Cenario()
    {
        // Comes before the settings are reloaded and the database is opened, so that both work in
        // the temporary folder.
        QDir::setCurrent(dir.path());
        InstalacaoSettings::reload();
        // The server's certificate authority goes to a file because both clients want a path: the
        // service through the setting below, libcurl through CURLOPT_CAINFO. Closing the file
        // writes out the buffered bytes before anyone opens it.
        caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile f(caPath);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(fake.caPem()));
        f.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        // Points the API client at the fake server, and so has to be set before the first request.
        qputenv("IFOOD_API_URL", QByteArray::fromStdString(fake.baseUrl()));
        ApiIFoodCredenciais::definirPelaEmpresa(QStringLiteral("11222333000181"));
        const auto par = fake.emitirTokens();
        token = par.accessToken;
        service = std::make_shared<ConfiguracaoIFoodService>();
        // The merchant id m-1 must be the same here, in the orders' JSON and in the polling header
        // of the raw variant.
        ConfiguracaoIFoodDto d;
        d.iFoodHabilitado = true;
        d.accessToken = QString::fromStdString(par.accessToken);
        d.refreshToken = QString::fromStdString(par.refreshToken);
        d.merchantId = QStringLiteral("m-1");
        service->saveOrUpdate(d);

        auto db = SQFLiteHelper::getDb();
        const QString un = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        const QString sub = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo LIMIT 1")).toString();
        ProdutoRepositoryLocal repo;
        // Creates p0 to p4, which the order lines refer to as Pp0 to Pp4.
        for (int k = 0; k < kItens; ++k) {
            ProdutoDto p = ProdutoDto::novo();
            p.base.id = QStringLiteral("p%1").arg(k);
            p.descricao = QStringLiteral("Produto %1").arg(k);
            p.precoVenda = 10;
            p.prodUnidade->base.id = un;
            p.prodUnidade->descricao = QStringLiteral("UN");
            p.prodSubgrupo->base.id = sub;
            p.prodGrupo->base.id = grupo;
            p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
            repo.save(p);
        }
        // Gives this device a cash session opened long before the orders' date.
        db->execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES ('cx', "
                                   "'2000-01-01T00:00:00', ?)"),
                    {BaseCentralizadaContext::idDispositivo()});

        VendaService::Dependencias dv;
        dv.repository = std::make_shared<VendaRepositoryLocal>();
        dv.contas = std::make_shared<ContaPagarReceberService>();
        dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
        OrderIFoodService::Dependencias o;
        // The order service and the poller are given the same configuration object, so they work
        // with the same tokens and merchant.
        o.configuracao = service;
        auto produtos = std::make_shared<ProdutoRepositoryLocal>();
        o.produtos = produtos;
        o.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
        o.composicoes = std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos);
        o.erros = std::make_shared<IntegracoesPedidoErrorRepositoryLocal>();
        o.cidades = std::make_shared<CidadeRepositoryLocal>();
        o.clientes = std::make_shared<ClienteService>();
        o.taxas = std::make_shared<TaxaServicoService>(std::make_shared<TaxaServicoRepositoryLocal>(), nullptr);
        o.eventos = std::make_shared<EventIFoodRepositoryLocal>();
        o.vendas = std::make_shared<VendaService>(std::move(dv));
        o.caixas = std::make_shared<FechamentoCaixaRepositoryLocal>();
        std::shared_ptr<IOrderIFoodService> pedidos = std::make_shared<OrderIFoodService>(std::move(o));
        PollingIFoodService::Dependencias p;
        p.configuracao = service;
        p.vendas = std::make_shared<VendaRepositoryLocal>();
        // The poller asks for the order service through a function. The lambda holds its own
        // shared pointer, which keeps the service alive after this constructor returns.
        p.pedidos = [pedidos] { return pedidos; };
        p.eventos = std::make_shared<EventIFoodRepositoryLocal>();
        // Drops the console messages, so printing them is not part of the measured time.
        p.console = [](const QString&) {};
        poller = std::make_shared<PollingIFoodService>(std::move(p));
    }

    // Returns the order as text, since this is what the fake server is given to hand out; parsing
    // it is left to the measured code.
    static std::string pedido(const std::string& id)
    {
        ojson itens = ojson::array();
        // Every line is 1 x 10 with no add-ons, so five lines give the order's 50, which a single
        // payment covers.
        for (int k = 0; k < kItens; ++k)
            itens.push_back({{"name", "Item"}, {"quantity", 1}, {"unitPrice", 10.0}, {"totalPrice", 10.0}, {"externalCode", "Pp" + std::to_string(k)}});
        return ojson{{"id", id},
                     {"displayId", "1"},
                     {"orderType", "TAKEOUT"},
                     {"createdAt", "2026-12-17T10:00:00.000Z"},
                     {"merchant", {{"id", "m-1"}}},
                     {"customer", {{"name", "Cliente"}}},
                     {"delivery", {{"deliveredBy", "IFOOD"}}},
                     {"items", itens},
                     {"total", {{"subTotal", 50.0}, {"deliveryFee", 0.0}, {"orderAmount", 50.0}}},
                     {"payments", {{"methods", ojson::array({ojson{{"value", 50.0}, {"type", "ONLINE"}, {"method", "CREDIT"}}})}}}}
            .dump();
    }
    // Places a full batch on the server and returns its ids. The first call gives b-1 to b-100,
    // the second b-101 to b-200, whichever benchmark makes it.
    std::vector<std::string> colocar()
    {
        std::vector<std::string> ids;
        for (int i = 0; i < kPedidos; ++i) {
            const std::string id = "b-" + std::to_string(++sequencia);
            fake.fazerPedido(id, pedido(id));
            ids.push_back(id);
        }
        return ids;
    }
};

// Built on first use, before the timed loop of whichever benchmark runs first.
Cenario& cenario()
{
    static Cenario c;
    return c;
}

// libcurl's write callback. A response may arrive in several pieces, so each is appended, and
// clearing the string between requests is up to the caller. The return value must equal the bytes
// received, or libcurl aborts the transfer.
size_t guardar(char* data, size_t size, size_t n, void* body)
{
    static_cast<std::string*>(body)->append(data, size * n);
    return size * n;
}

void BM_Poll100Pedidos_Servico(benchmark::State& state)
{
    Cenario& c = cenario();
    for (auto _ : state) {
        state.PauseTiming();
        // The orders are placed with the clock stopped; the measured part begins with the poll.
        c.colocar();
        state.ResumeTiming();
        // Runs the event loop until the coroutine has finished, so an iteration covers the whole
        // round and not just its start.
        QCoro::waitFor(c.poller->sync());
    }
    // Guards the result: a poller that left events behind would have done less work than the
    // benchmark claims, so the run is reported as an error and not as a time.
    if (!c.fake.eventosPendentes().empty()) state.SkipWithError("events left unacknowledged");
}
// Most of a request may be spent waiting for the server, which only wall-clock time counts.
BENCHMARK(BM_Poll100Pedidos_Servico)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Poll100Pedidos_CurlESqlCru(benchmark::State& state)
{
    Cenario& c = cenario();
    const std::string base = c.fake.baseUrl();
    const std::string auth = "Authorization: Bearer " + c.token;
    const QByteArray ca = c.caPath.toUtf8();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // Prepared once for all iterations, so preparing the inserts is not measured.
    VendaCrua200 crua(h);
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> ids = c.colocar();
        state.ResumeTiming();
        // One handle per iteration, reused for all its requests: the connection and its TLS
        // handshake are paid for once and then kept open.
        CURL* curl = curl_easy_init();
        // libcurl keeps a pointer to this list and does not copy it, so it must stay alive until
        // the last request is done.
        curl_slist* hs = curl_slist_append(nullptr, auth.c_str());
        hs = curl_slist_append(hs, "x-polling-merchants: m-1");
        // Needed for the acknowledgement: without it libcurl would label the posted body as form
        // data.
        hs = curl_slist_append(hs, "Content-Type: application/json");
        std::string body;
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, hs);
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        const std::string polling = base + "/order/v1.0/events:polling?types=HSD,PLC,CARF,CAN,CCR,CCA,CCD";
        curl_easy_setopt(curl, CURLOPT_URL, polling.c_str());
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        // The parsed events own their data, so the body can be reused for the order responses
        // inside the loop.
        const ojson eventos = ojson::parse(body);
        ojson acks = ojson::array();
        for (const ojson& e : eventos) {
            // The callback only appends; without the clear, the second response would follow the
            // first in the string and the parse would fail.
            body.clear();
            const std::string url = base + "/order/v1.0/orders/" + e["orderId"].get<std::string>();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
            benchmark::DoNotOptimize(ojson::parse(body));
            // The sale, its items and its payment.
            const QString agora = DbTime::nowText();
            // One transaction per sale: 7 inserts (1 sale, 5 items, 1 payment) and then a commit,
            // so a batch makes 100 commits.
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const QString idVenda = UuidGenerator::v1();
            crua.venda.t(1, idVenda).t(2, agora).t(3, BaseCentralizadaContext::idDispositivo()).t(4, agora).run();
            for (int k = 0; k < kItens; ++k)
                crua.item.t(1, UuidGenerator::v1()).t(2, agora).t(3, idVenda).t(4, QStringLiteral("p%1").arg(k)).run();
            crua.pagamento.t(1, UuidGenerator::v1()).t(2, agora).t(3, idVenda).t(4, BaseCentralizadaContext::idDispositivo()).d(5, 1).d(6, 50).d(7, 50).run();
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            // Added after the commit, so an event is put up for acknowledgement only when its sale
            // has been written.
            acks.push_back(ojson{{"id", e["id"]}});
        }
        const std::string ack = acks.dump();
        const std::string urlAck = base + "/order/v1.0/events/acknowledgment";
        curl_easy_setopt(curl, CURLOPT_URL, urlAck.c_str());
        // Setting the body turns the request into a POST, which is why it comes after all the GETs
        // on this handle. libcurl does not copy the text, so ack has to outlive the call below.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, ack.c_str());
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        // Only after the last request, which still reads the header list; the cleanup then closes
        // the kept connection.
        curl_slist_free_all(hs);
        curl_easy_cleanup(curl);
    }
}
BENCHMARK(BM_Poll100Pedidos_CurlESqlCru)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, because waiting for the poller needs Qt's event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
