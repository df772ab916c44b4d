// One catalogue push of 1,000 queued products (their category already on iFood, one add-on of
// 3 items in their subgroup) through the push service, beside bare libcurl sending the very
// requests that push made (method, path, body, bearer), in order, over one kept-alive
// connection to the same fake marketplace. The same-work baseline also stores each id iFood
// gives before its next request, committed as the push commits it (the product's id with the
// queue rows already done, an add-on's and an item's on their own) on the same connection and
// settings; the network-only one writes nothing locally: a floor.
#include <benchmark/benchmark.h>

#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "../raw_statement.h"
#include "fake_ifood.h"
#include "fake_ifood_catalogo.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/produto_service.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

namespace {

constexpr int kProdutos = 1000;

// The state shared by the three benchmarks: server, database, push service and the recorded
// requests. catalogo is built on fake and therefore has to be declared after it.
struct Cenario {
    QTemporaryDir dir;
    test_support::FakeIFood fake;
    test_support::FakeCatalogoIFood catalogo{fake};
    std::shared_ptr<ConfiguracaoIFoodService> service;
    std::shared_ptr<SincronizacaoIFoodService> push;
    std::string token;
    QString caPath;
    // The requests of the latest measured push, in the order sent. The baselines replay this list.
    std::vector<test_support::RecordedRequest> ultimaPush;

    Cenario()
    {
        // Must come before the settings are reloaded and the database is opened below, so that
        // relative paths resolve inside the temporary directory.
        QDir::setCurrent(dir.path());
        InstalacaoSettings::reload();
        caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile f(caPath);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(fake.caPem()));
        f.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        // Set before the service and the push exist, so that neither can start out with another
        // address.
        qputenv("IFOOD_API_URL", QByteArray::fromStdString(fake.baseUrl()));
        ApiIFoodCredenciais::definirPelaEmpresa(QStringLiteral("11222333000181"));
        catalogo.addCatalogo("m-1", "cat-1");
        const auto par = fake.emitirTokens();
        token = par.accessToken;
        service = std::make_shared<ConfiguracaoIFoodService>();
        ConfiguracaoIFoodDto d;
        d.iFoodHabilitado = true;
        d.accessToken = QString::fromStdString(par.accessToken);
        d.refreshToken = QString::fromStdString(par.refreshToken);
        d.merchantId = QStringLiteral("m-1");
        // The merchant and catalogue ids must be the pair given to addCatalogo above.
        d.catalogId = QStringLiteral("cat-1");
        service->saveOrUpdate(d);

        auto db = SQFLiteHelper::getDb();
        // A measurement only: the program commits with synchronous = FULL (a commit survives a
        // power cut); NORMAL in WAL survives a crash of the program but not a power cut.
        if (qEnvironmentVariableIntValue("QUELVO_BENCH_SYNC_NORMAL") == 1) db->executeScript(QStringLiteral("PRAGMA synchronous = NORMAL"));
        const QString agora = DbTime::nowText();
        // The unit is not inserted by this setup: its row is expected to be in the database
        // already, and its id is looked up by description.
        const QString un = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        // The rows go in from parent to child: group, subgroup, add-on, then the add-on's items,
        // because each names the id of the one before.
        db->execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES ('gb', ?, 'BEBIDAS')"), {agora});
        db->execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, descricao) VALUES ('sb', ?, 'gb', 'LATAS')"),
                    {agora});
        // The add-on hangs on the subgroup and not on a product, so all 1,000 products share this
        // one and its three items.
        db->execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, limite_maximo, "
                                   "id_prod_subgrupo) VALUES ('c1', ?, 'Gelo', 0, 3, 'sb')"),
                    {agora});
        for (int i = 0; i < 3; ++i)
            db->execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, "
                                       "id_prod_complemento) VALUES (?, ?, ?, 1, 'c1')"),
                        {QStringLiteral("ci%1").arg(i), agora, QStringLiteral("Item %1").arg(i)});
        ProdutoRepositoryLocal repo;
        // Products p0 to p999 are saved through the repository rather than by plain SQL. They all
        // sit in subgroup sb, which is how preparar finds them again.
        for (int k = 0; k < kProdutos; ++k) {
            ProdutoDto p = ProdutoDto::novo();
            p.base.id = QStringLiteral("p%1").arg(k);
            p.descricao = QStringLiteral("Produto %1").arg(k);
            p.precoVenda = 10;
            p.prodUnidade->base.id = un;
            p.prodUnidade->descricao = QStringLiteral("UN");
            p.prodSubgrupo->base.id = QStringLiteral("sb");
            p.prodGrupo->base.id = QStringLiteral("gb");
            p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
            p.vendidoNoIFood = true;
            repo.save(p);
        }
        SincronizacaoIFoodService::Dependencias s;
        s.configuracao = service;
        s.fila = std::make_shared<SincronizacaoIFoodRepositoryLocal>();
        s.grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
        // One repository object serves both the push and the product service.
        auto produtos = std::make_shared<ProdutoRepositoryLocal>();
        s.produtos = produtos;
        s.produtoService = std::make_shared<ProdutoService>(produtos);
        s.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
        s.fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
        push = std::make_shared<SincronizacaoIFoodService>(std::move(s));
        // The category is there already: a first push of the group alone.
        db->execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
        // The queue was just emptied, so this push has the group as its one entry and sends none
        // of the products. It runs while the scenario is constructed, before any timed loop.
        db->execute(QStringLiteral("INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) VALUES ('prod_grupo', 'gb')"));
        push->sincronizar();
    }

    // Every product new to iFood again and queued.
    void preparar()
    {
        auto db = SQFLiteHelper::getDb();
        // The group's own iFood id is left alone, so a repeated push finds its category in place
        // and creates only the products and the add-on.
        db->execute(QStringLiteral("UPDATE produto SET id_produto_ifood = NULL WHERE id_prod_subgrupo = 'sb'"));
        // The add-on and its items must be forgotten too, or a later run would have fewer creates
        // to make than the first one.
        db->execute(QStringLiteral("UPDATE prod_complemento SET id_prod_complemento_ifood = NULL WHERE id_prod_complemento = 'c1'"));
        db->execute(QStringLiteral("UPDATE prod_complemento_item SET id_prod_complemento_item_ifood = NULL WHERE id_prod_complemento = 'c1'"));
        db->execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
        // The order is that of text, not of numbers: p0, p1, p10, p100, p101. Fixing it makes each
        // run queue the products in the same sequence, which the replay needs to match queue rows
        // to recorded requests.
        db->execute(QStringLiteral("INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) SELECT 'produto', id_produto FROM produto "
                                   "WHERE id_prod_subgrupo = 'sb' ORDER BY id_produto"));
    }
};

// Constructed on the first call, after main has made the QCoreApplication, and then kept for the
// rest of the process. What one benchmark leaves in it, the recorded push above all, is there for
// the next.
Cenario& cenario()
{
    static Cenario c;
    return c;
}

// Returning less than the bytes received would make libcurl abort the transfer.
size_t guardar(char* data, size_t size, size_t n, void* body)
{
    static_cast<std::string*>(body)->append(data, size * n);
    return size * n;
}

void BM_Push1000Produtos_Servico(benchmark::State& state)
{
    Cenario& c = cenario();
    size_t pedidos = 0;
    quint64 esperadas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Undoes the previous run off the clock. Without it the queue would not hold the products
        // again and there would be nothing comparable to measure.
        c.preparar();
        // The fake's log also holds the requests of earlier pushes, so its length is noted and
        // this push is what comes after. With 10 requests logged before, the copy starts at index
        // 10.
        const size_t antes = c.fake.requests().size();
        // The counter runs on through the process; the difference taken after the push is this
        // run's share.
        const quint64 recusas = HttpClient::expectedRefusalCount();
        state.ResumeTiming();
        c.push->sincronizar();
        state.PauseTiming();
        esperadas = HttpClient::expectedRefusalCount() - recusas;
        // Held in one variable so that begin and end below belong to the same container.
        auto todos = c.fake.requests();
        c.ultimaPush.assign(todos.begin() + static_cast<std::ptrdiff_t>(antes), todos.end());
        pedidos = c.ultimaPush.size();
        state.ResumeTiming();
    }
    state.counters["pedidos"] = static_cast<double>(pedidos);
    // The refusals the push expects and handles (404, 409), answered without an error line.
    state.counters["recusas_esperadas"] = static_cast<double>(esperadas);
}
// One push per repetition, and five repetitions for the spread. Registered ahead of the baselines,
// it normally runs first and leaves them the requests to replay.
BENCHMARK(BM_Push1000Produtos_Servico)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// The push's requests of the last run, made again if none was measured yet.
const std::vector<test_support::RecordedRequest>& pedidosDaPush(Cenario& c)
{
    // Happens when a filter selects a baseline alone: one push is made off the clock to have
    // something to replay. The returned reference stays valid until the next measured push
    // replaces the list.
    if (c.ultimaPush.empty()) {
        c.preparar();
        const size_t antes = c.fake.requests().size();
        c.push->sincronizar();
        auto todos = c.fake.requests();
        c.ultimaPush.assign(todos.begin() + static_cast<std::ptrdiff_t>(antes), todos.end());
    }
    return c.ultimaPush;
}

// Sends `pedidos` in order over one handle; `depois` gets each request's index and answer.
template <typename Depois>
bool reenviar(Cenario& c, const std::vector<test_support::RecordedRequest>& pedidos, Depois&& depois)
{
    // The recorded requests supply method, path, query and body. The bearer comes from the
    // scenario instead.
    const std::string auth = "Authorization: Bearer " + c.token;
    const QByteArray ca = c.caPath.toUtf8();
    bool ok = true;
    // One handle for the whole list keeps the connection open from request to request, and a new
    // handle per call means each replay pays for one connect and TLS handshake.
    CURL* curl = curl_easy_init();
    curl_slist* h = curl_slist_append(nullptr, auth.c_str());
    // curl_slist_append returns the head of the list, which has to be kept for the next append and
    // for freeing.
    h = curl_slist_append(h, "Content-Type: application/json");
    std::string body;
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, h);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    for (size_t i = 0; i < pedidos.size(); ++i) {
        const test_support::RecordedRequest& r = pedidos[i];
        body.clear();
        std::string url = c.fake.baseUrl() + r.path;
        // The first parameter is joined with a question mark and the later ones with an ampersand,
        // as in ?a=1&b=2. Without parameters the address stays as it is.
        char sep = '?';
        for (const auto& [k, v] : r.query) {
            // Keys and values are escaped again for the address, a space becoming %20 for
            // instance. libcurl allocates both results, so they are released with curl_free once
            // copied into url.
            char* ek = curl_easy_escape(curl, k.c_str(), static_cast<int>(k.size()));
            char* ev = curl_easy_escape(curl, v.c_str(), static_cast<int>(v.size()));
            url += sep + std::string(ek) + '=' + ev;
            sep = '&';
            curl_free(ek);
            curl_free(ev);
        }
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // Sets the method's name alone; whether a body is sent is decided by the options below.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        if (r.method == "GET") {
            // Options persist on a reused handle. After a request with a body, HTTPGET switches
            // the body off and the null CUSTOMREQUEST drops the method name set just above, so a
            // plain GET goes out.
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        } else {
            // libcurl keeps the pointer and does not copy the body, so the recorded request has to
            // outlive the transfer. The explicit size also covers an empty body and one containing
            // zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
        }
        // CURLE_OK speaks of the transfer, not of the HTTP status: a replayed 404 or 409, which
        // the push itself expects, does not count as a failure here. One failed transfer makes the
        // result false, but the rest are still sent.
        if (curl_easy_perform(curl) != CURLE_OK) ok = false;
        // body is cleared for the next request, so the callback has to take what it needs before
        // returning.
        depois(i, body);
    }
    curl_slist_free_all(h);
    curl_easy_cleanup(curl);
    return ok;
}

void BM_Push1000ProdutosSoRede_CurlCru(benchmark::State& state)
{
    Cenario& c = cenario();
    // Fetched before the loop, so that a push made to obtain the list is never timed.
    const auto& pedidos = pedidosDaPush(c);
    for (auto _ : state)
        if (!reenviar(c, pedidos, [](size_t, const std::string&) {})) state.SkipWithError("curl failed");
    state.counters["pedidos"] = static_cast<double>(pedidos.size());
}
BENCHMARK(BM_Push1000ProdutosSoRede_CurlCru)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// What a create's answer is stored on: the table's statement and the local record's id.
struct Gravacao {
    enum Tipo { produto, item, complemento } tipo;
    // The id in the local table, without the letter that precedes it in the external code.
    QString idLocal;
};

void BM_Push1000Produtos_CurlESqlCru(benchmark::State& state)
{
    Cenario& c = cenario();
    const auto& pedidos = pedidosDaPush(c);
    // Which requests are creates whose id is stored, read from the bodies the push sent.
    std::map<size_t, Gravacao> gravacoes;
    // The index is the key, because reenviar hands the same index to its callback when the answer
    // arrives. Sorting this out beforehand keeps the parsing of request bodies off the clock.
    for (size_t i = 0; i < pedidos.size(); ++i) {
        const auto& r = pedidos[i];
        if (r.method != "POST") continue;
        // The length is compared first: for a path shorter than the ending the subtraction would
        // wrap around, and compare would throw.
        const auto ends = [&](const std::string& fim) { return r.path.size() >= fim.size() && r.path.compare(r.path.size() - fim.size(), fim.size(), fim) == 0; };
        if (ends("/products")) {
            const std::string codigo = nlohmann::json::parse(r.body).value("externalCode", std::string());
            // A code needs its letter and at least one character of id; anything shorter names no
            // local record.
            if (codigo.size() < 2) continue;
            // The first letter tells the two kinds apart and the rest is the local id: "Pp12" is
            // read as product p12, and any other first letter as an add-on's item.
            gravacoes[i] = {codigo[0] == 'P' ? Gravacao::produto : Gravacao::item, QString::fromStdString(codigo.substr(1))};
        } else if (ends("/optionGroups")) {
            // The scenario has a single add-on, so its local id is known without reading the body.
            gravacoes[i] = {Gravacao::complemento, QStringLiteral("c1")};
        }
    }
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    // Held to the end of the benchmark, because the statements below work directly on the
    // connection's raw handle.
    std::lock_guard lock(db->mutex());
    // The four statements are made once before the loop and reused for every row. Declared after
    // the lock, they are destroyed before it is released.
    Stmt produto(h, "UPDATE produto SET id_produto_ifood = ? WHERE id_produto = ?");
    Stmt item(h, "UPDATE prod_complemento_item SET id_prod_complemento_item_ifood = ?, data_hora_ultima_alteracao = ? "
                 "WHERE id_prod_complemento_item = ?");
    Stmt complemento(h, "UPDATE prod_complemento SET id_prod_complemento_ifood = ?, data_hora_ultima_alteracao = ? WHERE id_prod_complemento = ?");
    Stmt fila(h, "DELETE FROM sincronizacao_ifood WHERE id_sincronizacao_ifood = ?");
    // Deletes the rows of finished products and empties the list, so no key is handled twice. It
    // opens no transaction of its own: both callers wrap it in one.
    const auto removerFeitas = [&](std::vector<qint64>& feitas) {
        for (const qint64 k : feitas) {
            sqlite3_bind_int64(fila.s, 1, k);
            fila.run();
        }
        feitas.clear();
    };
    for (auto _ : state) {
        state.PauseTiming();
        c.preparar();
        // The queue's keys, product by product in the order the push works them.
        std::vector<qint64> chaves;
        {
            // The inner block ends this query before the clock starts and before the first
            // transaction opens.
            Stmt q(h, "SELECT id_sincronizacao_ifood FROM sincronizacao_ifood ORDER BY id_sincronizacao_ifood");
            while (sqlite3_step(q.s) == SQLITE_ROW) chaves.push_back(sqlite3_column_int64(q.s, 0));
        }
        // Counts the product creates answered so far, and so is also the index of the next
        // product's key in chaves.
        size_t proxima = 0;
        std::vector<qint64> feitas;
        state.ResumeTiming();
        const bool ok = reenviar(c, pedidos, [&](size_t i, const std::string& resposta) {
            // Requests that are not creates, or whose id is not stored, cost no local write.
            const auto g = gravacoes.find(i);
            if (g == gravacoes.end()) return;
            const QString id = QString::fromStdString(nlohmann::json::parse(resposta).value("id", std::string()));
            // Traced from the start: the first product finds proxima 0, so no row is due and its
            // commit holds the id alone. The second finds 1, so chaves[0] is deleted together with
            // the second product's id. The thousandth deletes chaves[998], and the last row is
            // left for after the replay.
            if (g->second.tipo == Gravacao::produto) {
                // Every product before this one is done: its row goes in this commit.
                if (proxima > 0) feitas.push_back(chaves[proxima - 1]);
                ++proxima;
                // The new id and the finished row share one transaction, so a product costs one
                // commit and not two. IMMEDIATE takes the write lock at the start instead of at
                // the first change.
                sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                produto.t(1, id).t(2, g->second.idLocal).run();
                removerFeitas(feitas);
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            } else if (g->second.tipo == Gravacao::item) {
                // Outside an explicit transaction SQLite commits each statement by itself, so
                // every item is a commit of its own.
                item.t(1, id).t(2, DbTime::nowText()).t(3, g->second.idLocal).run();
            } else {
                // Committed alone in the same way, before the next request is sent.
                complemento.t(1, id).t(2, DbTime::nowText()).t(3, g->second.idLocal).run();
            }
        });
        // The last product's row at the step's end.
        if (proxima > 0) feitas.push_back(chaves[proxima - 1]);
        // Still on the clock, since removing the last row is part of the work being compared. Had
        // no product been created, the list would be empty and the transaction would change
        // nothing.
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        removerFeitas(feitas);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        if (!ok) state.SkipWithError("curl failed");
        state.PauseTiming();
        // There must be exactly one product create per queued row, 1,000 here. Any other count
        // means the recorded requests and the queue do not describe the same push, and the
        // comparison would mean nothing.
        if (proxima != chaves.size()) state.SkipWithError("a product's create was not replayed");
        state.ResumeTiming();
    }
    // Reported in all three benchmarks under one name, so the number of requests can be compared
    // beside the times.
    state.counters["pedidos"] = static_cast<double>(pedidos.size());
}
BENCHMARK(BM_Push1000Produtos_CurlESqlCru)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    // Has to exist before the benchmarks run, because the first of them constructs the scenario
    // with its services and database.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
