// A synchronisation round against the fake centralised base, beside the bare work of the same
// requests: 1,000 queued counter sales sent by the engine against 1,000 libcurl POSTs of the same
// bodies over one kept connection; 1,000 downloaded changes applied by the engine against the
// change list, 1,000 bare GETs and prepared inserts of the same rows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "fake_base_centralizada.h"
#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "shared/api/api_context.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/instalacao_settings.h"
#include "sincronizacao/sinc_loja.h"
#include "test_pki.h"
#include "utilvano/utils/encrypt.h"

namespace {

using Json = nlohmann::ordered_json;

const QString kEste = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");
// Sales posted under this id make up the changes that the download benchmarks fetch as kEste.
const QString kOutro = QStringLiteral("22222222-bbbb-4bbb-8bbb-222222222222");
const QString kCpf = QStringLiteral("11222333000181");
const QString kChave = QStringLiteral("chave-base-bench-7c6b5a4938271605");

class Dispositivo : public IBaseCentralizadaContext {
public:
    // Not constant on purpose: mudancasDoOutro switches it to kOutro while it posts and then back.
    // Contexto holds the same object, so one assignment changes the device in both contexts.
    QString id = kEste;
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return id; }
};

class Contexto : public IApiContext {
public:
    std::optional<DadosEmpresaApi> dadosEmpresa() override { return DadosEmpresaApi{QStringLiteral("Padaria"), kCpf}; }
    BaseCentralizadaApiInfo baseCentralizada() override
    {
        BaseCentralizadaApiInfo i;
        i.idDispositivo = dispositivo->id;
        return i;
    }
    // Must be set before the context is installed, because baseCentralizada dereferences it
    // without a check.
    std::shared_ptr<Dispositivo> dispositivo;
};

// The shop, the fake and the engine, once for the program.
struct Ambiente {
    QTemporaryDir dir;
    std::unique_ptr<test_support::FakeBaseCentralizada> base;
    std::shared_ptr<Dispositivo> dispositivo = std::make_shared<Dispositivo>();
    std::string caPem;
    std::string token;
    // Declared after base, so the engine is destroyed while the fake server still exists.
    std::unique_ptr<SincronizacaoService> motor;
    std::vector<QString> minhas;  // this device's sales
    // The ready-made POST bodies, in the same order as minhas; the queue benchmark relies on this
    // to pair body i with queue row i.
    std::vector<std::string> corpos;

    // Settings, server address and contexts have to be in place before the shop is filled and the
    // token requested. The engine is built last, once the database it works on is ready.
    Ambiente()
    {
        QDir::setCurrent(dir.path());
        for (const char* sub : {"databases", "logs", "temp"}) QDir().mkpath(QString::fromLatin1(sub));
        caPem = test_support::sharedCa().certPem();
        const QString caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile ca(caPath);
        ca.open(QIODevice::WriteOnly);
        ca.write(QByteArray::fromStdString(caPem));
        // The file has to be closed, and so flushed, before the settings point to it.
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), kChave);
        test_support::FakeBaseCentralizada::Opcoes o;
        o.cpfCnpj = kCpf.toStdString();
        o.senhaEsperada = Encrypt::encrypt(kCpf).toStdString();
        o.chave = kChave.toStdString();
        base = std::make_unique<test_support::FakeBaseCentralizada>(o);
        // Known only now, because the address comes from the fake that was just started.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(base->urlNuvem()));
        auto contexto = std::make_shared<Contexto>();
        contexto->dispositivo = dispositivo;
        ApiContext::install(contexto);
        BaseCentralizadaContext::install(dispositivo);

        CreationBatch::setCityRowsSource({});
        auto db = SQFLiteHelper::getDb();
        // The shop is filled with foreign keys off, so its rows may arrive in any order. They are
        // back on afterwards, which is why later deletes must take children before parents.
        db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        sinc_test::prepararLoja(*db, {kEste, kOutro});
        db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        // There is no WHERE, so every row of the table is updated. The device id written must
        // agree with the one the contexts report.
        db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"), {kEste});
        VendaRepositoryLocal repo;
        for (int n = 0; n < 1000; ++n) {
            VendaDto v = sinc_test::vendaBalcao(kEste, n);
            minhas.push_back(repo.save(v));
        }
        for (const QString& id : minhas) {
            // The body is made from the sale as read back from the database, not from the object
            // given to save. Dereferencing is fine because each id was returned by a save just
            // above.
            VendaDto v = *repo.getById(id, true);
            VendaRepositoryLocal::incrementarVersao(&v);
            corpos.push_back(VendaContract(v, kEste).toJson().dump());
        }
        token = BaseCentralizadaApi().gerarToken().toStdString();

        // The engine gets real repositories over the local database, and the sale's service is the
        // only entity service, so a round here is about sales alone.
        SincronizacaoService::Dependencias d;
        d.baseCentralizada = std::make_shared<BaseCentralizadaRepositoryLocal>();
        d.fila = std::make_shared<SincronizacaoRepositoryLocal>();
        d.sincronizacoes = std::make_shared<SincronizacaoSincService>();
        d.servicos = {std::make_shared<VendaSincService>()};
        motor = std::make_unique<SincronizacaoService>(std::move(d));
    }
};

Ambiente& ambiente()
{
    // Constructed by the first benchmark that runs, before its timed loop, and kept until the
    // program ends. The queue, the cursor and the fake's limit therefore carry over, and each
    // benchmark sets the ones it depends on.
    static Ambiente a;
    return a;
}

size_t guardar(char* data, size_t size, size_t n, void* out)
{
    // Called once or more for each response, hence the append. libcurl takes a return value
    // different from the size it handed over as an error and stops.
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// One handle for every request: one connection, one TLS handshake.
struct CurlNu {
    // libcurl stores the addresses of the header list and of resposta, not copies, so the object
    // has to stay in place for as long as the handle is used.
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_blob ca;
    std::string resposta;
    explicit CurlNu(const Ambiente& a)
    {
        // The blob is copied by libcurl, so the local structure and the string behind it are not
        // needed after the option is set.
        ca = curl_blob{const_cast<char*>(a.caPem.data()), a.caPem.size(), CURL_BLOB_COPY};
        headers = curl_slist_append(headers, ("Chave: " + kChave.toStdString()).c_str());
        headers = curl_slist_append(headers, ("Authorization: Bearer " + a.token).c_str());
        headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
        // Suppresses the "Expect: 100-continue" handshake, so that no POST waits for an interim
        // answer.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);
    }
    ~CurlNu()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    const std::string& enviar(const std::string& url, const std::string* corpo)
    {
        // The caller gets a reference to this buffer, valid until the next call. Only a failed
        // transfer throws; an HTTP error status is returned as a normal body.
        resposta.clear();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // A null corpo means GET, anything else a POST. The body is not copied, so it must outlive
        // the transfer.
        if (corpo) {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 0L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo->size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo->data());
        } else {
            // Needed after a POST on the same handle, which would otherwise remain a POST.
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        if (curl_easy_perform(curl) != CURLE_OK) throw std::runtime_error("curl");
        return resposta;
    }
};

void enfileirarMinhas()
{
    auto db = SQFLiteHelper::getDb();
    // Starts from an empty queue, so rows left by saves or by an earlier benchmark are not sent as
    // well. Selecting by rowid queues the sales in the order they were saved, the order of minhas
    // and corpos.
    db->execute(QStringLiteral("DELETE FROM sincronizacao"));
    db->execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao) "
                               "SELECT 'venda', id_venda, 'insert' FROM venda WHERE id_dispositivo = ? ORDER BY rowid"),
                {kEste});
}

void BM_RodadaMilVendasNaFila_Motor(benchmark::State& state)
{
    Ambiente& a = ambiente();
    // The upload alone: the change list is answered empty.
    a.base->limiteFiltrar(0);
    // The second pass needs the queue again, since the first one emptied it; refilling it is kept
    // out of the time.
    for (auto _ : state) {
        state.PauseTiming();
        enfileirarMinhas();
        state.ResumeTiming();
        a.motor->sync();
    }
    // A row left in the queue means a sale was not sent, and the time of such a round would not be
    // comparable.
    if (SincronizacaoRepositoryLocal().getFull().size() != 0) state.SkipWithError("fila não esvaziada");
}

void BM_RodadaMilVendasNaFila_PlainCurlKeptAlive(benchmark::State& state)
{
    Ambiente& a = ambiente();
    CurlNu c(a);
    // Nothing local is read or written here, so there is nothing to restore between passes; the
    // second one posts the same 1,000 bodies again.
    const std::string url = a.base->urlNuvem() + "v1/vendas";
    for (auto _ : state)
        for (const std::string& corpo : a.corpos) benchmark::DoNotOptimize(c.enviar(url, &corpo).size());
}

// The same POSTs, each followed by the local work the crash rule asks of every sent row: the
// state row's progress and the queue row's removal committed together (synchronous FULL, so one
// fsync a row). The engine's own reads of the queue and the sales are what is left between them.
void BM_RodadaMilVendasNaFila_PlainCurlEFilaCommitada(benchmark::State& state)
{
    Ambiente& a = ambiente();
    CurlNu c(a);
    const std::string url = a.base->urlNuvem() + "v1/vendas";
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        state.PauseTiming();
        enfileirarMinhas();
        // The queue ids are read with the clock stopped, so only the POSTs and the commits are
        // measured.
        std::vector<QVariant> fila;
        for (const auto& linha : db->query(QStringLiteral("SELECT id_sincronizacao FROM sincronizacao ORDER BY rowid")))
            fila.push_back(linha.value(QStringLiteral("id_sincronizacao")));
        state.ResumeTiming();
        // Position i of the queue belongs to body i, as both follow the order of saving. The
        // double bound stops at the shorter list.
        for (size_t i = 0; i < fila.size() && i < a.corpos.size(); ++i) {
            // The POST comes before the commit: if the process dies in between, the queue row is
            // still there and the sale is sent again rather than lost.
            benchmark::DoNotOptimize(c.enviar(url, &a.corpos[i]).size());
            // One transaction for each sale, so a pass makes up to 1,000 commits instead of one.
            Transaction txn(*db);
            txn.db().execute(QStringLiteral("UPDATE base_centralizada SET data_ultima_sincronizacao = ?, mensagem_erro = NULL, "
                                            "data_hora_ultima_alteracao = ?"),
                             {DbTime::nowText(), DbTime::nowText()});
            txn.db().execute(QStringLiteral("DELETE FROM sincronizacao WHERE id_sincronizacao = ?"), {fila[i]});
            txn.commit();
        }
    }
}

// The other device's 1,000 sales, on the server once.
qint64 mudancasDoOutro()
{
    // The lambda runs on the first call only; later calls return the stored id and post nothing.
    static const qint64 ultimo = [] {
        Ambiente& a = ambiente();
        // From here to the switch back, this process acts as the other device. Without the return
        // to kEste the engine would later run under the wrong identity.
        a.dispositivo->id = kOutro;
        VendaSincService outro;
        for (int n = 0; n < 1000; ++n) {
            VendaDto v = sinc_test::vendaBalcao(kOutro, n);
            // The fixed prefix is what esquecerDownload matches on; n = 7 gives outra-0007.
            v.base.id = QStringLiteral("outra-%1").arg(n, 4, 10, QLatin1Char('0'));
            v.base.dataHoraCriado = QDateTime::currentDateTime();
            v.codigoVenda = 5000 + n;
            outro.post(v);
        }
        a.dispositivo->id = kEste;
        // Callers take ultimo - 1000 as the cursor just before these posts. That holds while every
        // post logs one change, the ids are consecutive and these are the newest: with 2500 as the
        // last id, the changes are 1501 to 2500.
        return a.base->mudancas().back().id;
    }();
    return ultimo;
}

// Back to before the download: the other device's sales gone, the cursor before them.
void esquecerDownload(qint64 cursor)
{
    auto db = SQFLiteHelper::getDb();
    // Rows and cursor go back together, so a failure cannot leave the cursor moved with the sales
    // still present.
    Transaction txn(*db);
    // Payments and items go before their sales because foreign keys are on at this point.
    for (const char* t : {"venda_forma_pagamento", "venda_item"})
        txn.db().execute(QStringLiteral("DELETE FROM %1 WHERE id_venda LIKE 'outra-%'").arg(QLatin1String(t)));
    txn.db().execute(QStringLiteral("DELETE FROM venda WHERE id_venda LIKE 'outra-%'"));
    txn.db().execute(QStringLiteral("UPDATE base_centralizada SET ultimo_id_sincronizado = ?"), {cursor});
    // Done after the deletes, so anything they may have queued is dropped too and the next round
    // has nothing to upload.
    txn.db().execute(QStringLiteral("DELETE FROM sincronizacao"));
    txn.commit();
}

void BM_MilMudancasBaixadas_Motor(benchmark::State& state)
{
    Ambiente& a = ambiente();
    const qint64 ultimo = mudancasDoOutro();
    // The fake is shared, and the upload benchmark sets this limit to 0. It has to be raised
    // again, here to the full 1,000 changes, or the list would come back empty.
    a.base->limiteFiltrar(1000);
    for (auto _ : state) {
        state.PauseTiming();
        esquecerDownload(ultimo - 1000);
        state.ResumeTiming();
        a.motor->sync();
    }
    // The cursor reaches ultimo only if the round went through to the last change, so any other
    // value marks the run as failed.
    if (BaseCentralizadaRepositoryLocal().getFirst()->ultimoIdSincronizado != ultimo) state.SkipWithError("cursor");
}

// The columns a stored sale, item and payment of these sales need, from their JSON keys.
constexpr const char* kChavesVenda[] = {"id", "dataHoraCriado", "codigo", "codigoDispositivo", "idDispositivo", "tipoVenda",
                                        "dataHoraFinalizada", "valorTotalBrutoItens", "valorTotalComplementosItens",
                                        "valorTotalDescontoReaisItens", "valorTotalLiquidoItens", "descontoPercentual",
                                        "descontoReais", "informadoDescontoPercentualOuReais", "valorTotalLiquido",
                                        "valorTotalLiquidoRecebimentos", "valorTotal", "valorPago", "valorTroco"};
// The order of each array sets both the column list in insertDe and the argument list in the
// benchmark, so a key added here reaches both; it must translate to a real column of the table.
constexpr const char* kChavesItem[] = {"id", "dataHoraCriado", "idProduto", "descricao", "unidade", "casasDecimaisUnidade",
                                       "valorUnitario", "qtd", "valorTotalBruto", "descontoPercentual", "descontoReais",
                                       "informadoDescontoPercentualOuReais", "valorTotalLiquido", "descontoReaisOperacao",
                                       "taxaEntregaReaisOperacao", "valorTotalOperacao", "cancelado"};
constexpr const char* kChavesPagamento[] = {"id", "dataHoraCriado", "formaPagamento", "valor", "valorVenda", "idDispositivo"};

// "valorTotal" -> "valor_total", "id" -> the table's key column, the sale's "codigo" -> "codigo_venda".
QString coluna(const char* chave, const QString& chaveDaTabela)
{
    // The two exceptions are tested as whole names, so "codigoDispositivo" still takes the general
    // path and becomes codigo_dispositivo.
    if (std::string(chave) == "id") return chaveDaTabela;
    if (std::string(chave) == "codigo") return QStringLiteral("codigo_venda");
    QString out;
    for (const char* p = chave; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') out += QLatin1Char('_') + QChar(*p - 'A' + 'a');
        else out += QLatin1Char(*p);
    }
    return out;
}

template <size_t N>
QString insertDe(const char* tabela, const char* chave, const char* const (&chaves)[N], const char* pai = nullptr)
{
    // The parent's column goes first, so its id must be the first argument. The markers follow the
    // column count: an item has 17 keys plus id_venda, which gives one marker and 17 repeats.
    QStringList cols;
    if (pai) cols << QString::fromLatin1(pai);
    for (const char* k : chaves) cols << coluna(k, QString::fromLatin1(chave));
    // A key the JSON leaves out (the record's default) is stored as 0.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (IFNULL(?, 0)%3)")
        .arg(QLatin1String(tabela), cols.join(u','), QStringLiteral(",IFNULL(?, 0)").repeated(cols.size() - 1));
}

QVariant valorDe(const Json& j, const char* chave)
{
    // A missing key and an explicit null are treated alike. For "id" that test has to come before
    // the general one, or a child without a key would be stored with 0.
    const auto it = j.find(chave);
    // A child without a key gets one, as the repository gives it.
    if ((it == j.end() || it->is_null()) && std::string(chave) == "id") return QUuid::createUuid().toString(QUuid::WithoutBraces);
    // An empty QVariant is bound as NULL, which the IFNULL in the statement turns into 0.
    if (it == j.end() || it->is_null()) return {};
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    // Tested before is_number, which also accepts integers and would turn them into doubles.
    if (it->is_number_integer()) return qint64(it->get<std::int64_t>());
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // Only an object or an array gets this far; it is stored as its JSON text.
    return QString::fromStdString(it->dump());
}

void BM_MilMudancasBaixadas_RawGetsEInserts(benchmark::State& state)
{
    // The three statements are the same for every sale, so their text is built once, before the
    // clock starts.
    const QString insertVenda = insertDe("venda", "id_venda", kChavesVenda);
    const QString insertItem = insertDe("venda_item", "id_venda_item", kChavesItem, "id_venda");
    const QString insertPagamento = insertDe("venda_forma_pagamento", "id_venda_forma_pagamento", kChavesPagamento, "id_venda");
    Ambiente& a = ambiente();
    const qint64 ultimo = mudancasDoOutro();
    a.base->limiteFiltrar(1000);
    CurlNu c(a);
    const std::string raiz = a.base->urlNuvem() + "v1/";
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        state.PauseTiming();
        esquecerDownload(ultimo - 1000);
        state.ResumeTiming();
        // One request lists the changes after the cursor; each entry then costs a GET of its own,
        // so 1,000 changes take 1,001 requests in a pass.
        const Json lista = Json::parse(c.enviar(raiz + "sincronizacoes/" + std::to_string(ultimo - 1000) + "/filtrar", nullptr))["data"];
        for (const Json& m : lista) {
            const Json v = Json::parse(c.enviar(raiz + "vendas/" + m["idEntidade"].get<std::string>(), nullptr))["data"];
            // Opened after the GET, so no transaction is held while waiting for the network. Each
            // sale is committed on its own together with its cursor.
            Transaction txn(*db);
            const QString id = QString::fromStdString(v["id"].get<std::string>());
            QVariantList args;
            // The arguments must follow kChavesVenda, the order in which insertVenda lists its
            // columns.
            for (const char* k : kChavesVenda) args << valorDe(v, k);
            txn.db().execute(insertVenda, args);
            // v is const, so operator[] requires the key to exist: both lists must be in the
            // answer, even if empty.
            for (const Json& i : v["vendaItens"]) {
                // This a is the argument list and hides the environment of the same name. It
                // starts with the sale's id, to match the leading id_venda column.
                QVariantList a{id};
                for (const char* k : kChavesItem) a << valorDe(i, k);
                txn.db().execute(insertItem, a);
            }
            for (const Json& f : v["vendaFormasPagamentos"]) {
                QVariantList a{id};
                for (const char* k : kChavesPagamento) a << valorDe(f, k);
                txn.db().execute(insertPagamento, a);
            }
            // The cursor moves to this change's id in the same transaction as the sale, so after
            // an interruption it never points past a sale that was not stored.
            txn.db().execute(QStringLiteral("UPDATE base_centralizada SET ultimo_id_sincronizado = ?"),
                             {qint64(m.value("id", std::int64_t(0)))});
            txn.commit();
        }
    }
}

}  // namespace

// Registration order is the default run order. The uploads go first, so the changes they cause on
// the server are older than those posted by mudancasDoOutro, whose last id the downloads count
// back from.
BENCHMARK(BM_RodadaMilVendasNaFila_Motor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RodadaMilVendasNaFila_PlainCurlKeptAlive)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RodadaMilVendasNaFila_PlainCurlEFilaCommitada)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MilMudancasBaixadas_Motor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MilMudancasBaixadas_RawGetsEInserts)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    // Created first, because the environment built inside the benchmarks uses Qt classes that need
    // an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
