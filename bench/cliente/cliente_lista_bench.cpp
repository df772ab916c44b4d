// The customer and city lists: the load (service read plus the list's sort) against a bare
// select plus a sort on keys folded in the same run, and a search keystroke against a loop over
// keys folded beforehand. 50,000 customers; the 5,570 cities every new file is seeded with (their
// benches leave the customers out).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

#include <sqlite3.h>

#include "modules/cidade/cidade_busca_controller.h"
#include "modules/cidade/cidade_service.h"
#include "modules/cliente/controllers/cliente_busca_controller.h"
#include "modules/cliente/services/cliente_service.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/uuid_generator.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Like 10,000 in a smaller fill, this count has no factor in common with 7919, so the shuffled k
// below takes each value from 0 to 49,999 once.
constexpr int kClientes = 50000;

// Lives until the program exits and then removes itself with its contents, which is why main
// closes the database first.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Adds the customers at the first call and returns the open database afterwards. The seeded cities
// are left as they are, and the city benchmarks skip this function so that a run of them alone
// does not insert 50,000 rows.
std::shared_ptr<Database> openDb()
{
    static bool ready = false;
    if (ready) return SQFLiteHelper::getDb();
    ready = true;
    auto db = SQFLiteHelper::getDb();
    // One transaction for all the inserts, so SQLite does not commit 50,000 times.
    Transaction txn(*db);
    const QString agora = DbTime::nowText();
    const QStringList nomes = {QStringLiteral("Ána"), QStringLiteral("João"), QStringLiteral("Márcia"), QStringLiteral("Pedro"),
                               QStringLiteral("Luíza")};
    for (int i = 0; i < kClientes; ++i) {
        // Scatters the names over the insertion order: i = 1 gives k = 7919, and 7919 % 5 = 4
        // picks "Luíza Silva 7919". The cpf and the phone follow i instead, so they do not run in
        // name order.
        const int k = (i * 7919) % kClientes;
        txn.db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, data_hora_ultima_alteracao, nome, cpf, fone) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {UuidGenerator::v1(), agora, agora, nomes[k % nomes.size()] + QStringLiteral(" Silva %1").arg(k),
                          StringExtension::formatCpfCnpj(QStringLiteral("%1").arg(10000000000LL + i * 7, 11, 10, QLatin1Char('0'))),
                          QStringLiteral("(19) 9%1").arg(i, 8, 10, QLatin1Char('0'))});
    }
    txn.commit();
    return db;
}

// A row as bare texts. The second column of either query lands in nome, which is the field the
// sort uses; for cities that is descricao.
struct Linha {
    QString id, nome, outro, terceiro;
};

// The bare read: every row stepped and its texts taken, then ordered by keys folded once each,
// the folding timed as the controller's is.
template <int Colunas>
std::vector<Linha> lerCru(sqlite3* h, const char* sql)
{
    // Colunas says how many leading columns are copied, 4 for customers and 3 for cities; fields
    // beyond it stay empty. The queries select more columns than that, and the rest are not
    // fetched here.
    std::vector<Linha> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    // Copies the text into a QString at once, because SQLite's pointer is valid only until the
    // next step or finalize. A NULL column gives a null pointer and becomes an empty string.
    auto texto = [st](int c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, c)) : QString();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        Linha l{texto(0), texto(1), Colunas > 2 ? texto(2) : QString(), Colunas > 3 ? texto(3) : QString()};
        out.push_back(std::move(l));
    }
    sqlite3_finalize(st);
    return out;
}

// Folds each name once and sorts pairs of key and original index, so the comparisons, far more
// numerous than the rows, do no folding. The rows themselves move once, at the end.
void ordenarDobrando(std::vector<Linha>& linhas)
{
    std::vector<std::pair<QString, size_t>> k;
    k.reserve(linhas.size());
    for (size_t i = 0; i < linhas.size(); ++i) k.emplace_back(dobrarTexto(linhas[i].nome), i);
    // Compares the keys alone. Being stable, the sort leaves rows with equal keys in the order the
    // select returned them.
    std::stable_sort(k.begin(), k.end(), [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    std::vector<Linha> out;
    out.reserve(linhas.size());
    // Each index occurs once in k, so no row is moved from twice. The emptied vector is then
    // replaced by the ordered one.
    for (const auto& p : k) out.push_back(std::move(linhas[p.second]));
    linhas = std::move(out);
}

// The column order is a contract with lerCru: id first, then the name to sort by. ORDER BY nome
// does not settle the final order, since ordenarDobrando sorts again by folded name; it decides
// between names that fold alike.
const char* kClientesSql =
    "SELECT id_cliente, nome, cpf, fone, cnpj, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao FROM cliente "
    "WHERE data_hora_deletado IS NULL ORDER BY nome";
// No ORDER BY here, so the folded sort does all the ordering.
const char* kCidadesSql =
    "SELECT id_cidade, descricao, sigla_estado, codigo_cidade, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao "
    "FROM cidade WHERE data_hora_deletado IS NULL";

// Times the service read and the sort together, on a fresh list per pass, so that the sort does
// not meet a list it has already ordered.
void BM_ClientesCarga_Controller(benchmark::State& state)
{
    openDb();
    ClienteService service;
    for (auto _ : state) {
        auto todos = service.getAllSimple();
        ClienteBuscaController::ordenar(todos);
        if (todos.size() != kClientes) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(todos);
    }
}
BENCHMARK(BM_ClientesCarga_Controller)->Unit(benchmark::kMillisecond);

void BM_ClientesCarga_Referencia(benchmark::State& state)
{
    auto db = openDb();
    for (auto _ : state) {
        auto linhas = lerCru<4>(db->handle(), kClientesSql);
        ordenarDobrando(linhas);
        benchmark::DoNotOptimize(linhas);
    }
}
BENCHMARK(BM_ClientesCarga_Referencia)->Unit(benchmark::kMillisecond);

void BM_CidadesCarga_Controller(benchmark::State& state)
{
    // Opens the database before the timing, so creating and seeding the file is not counted in the
    // first pass.
    SQFLiteHelper::getDb();
    CidadeService service;
    for (auto _ : state) {
        auto todas = service.getAll();
        CidadeBuscaController::ordenar(todas);
        // A lower bound: fewer rows mean the seeding did not happen, and the timing would be of a
        // smaller list.
        if (todas.size() < 5570) state.SkipWithError("cities not seeded");
        benchmark::DoNotOptimize(todas);
    }
}
BENCHMARK(BM_CidadesCarga_Controller)->Unit(benchmark::kMillisecond);

void BM_CidadesCarga_Referencia(benchmark::State& state)
{
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        auto linhas = lerCru<3>(db->handle(), kCidadesSql);
        ordenarDobrando(linhas);
        benchmark::DoNotOptimize(linhas);
    }
}
BENCHMARK(BM_CidadesCarga_Referencia)->Unit(benchmark::kMillisecond);

// Reads and sorts the cities at the first call and keeps them for both search benchmarks. That
// call opens the database if nothing has yet, so it must come after main has set the working
// directory.
const std::vector<CidadeDto>& cidades()
{
    static const std::vector<CidadeDto> all = [] {
        auto out = CidadeService().getAll();
        CidadeBuscaController::ordenar(out);
        return out;
    }();
    return all;
}

void BM_CidadesBusca_Controller(benchmark::State& state)
{
    CidadeBuscaController c(nullptr);
    c.where(cidades(), QStringLiteral("x"));  // the keys are folded once per load
    // Typed with its accent, so the controller's cost includes folding the search text. The
    // reference below starts from "sao j", already folded.
    for (auto _ : state) benchmark::DoNotOptimize(c.where(cidades(), QStringLiteral("são j")));
}
BENCHMARK(BM_CidadesBusca_Controller)->Unit(benchmark::kMicrosecond);

void BM_CidadesBusca_Referencia(benchmark::State& state)
{
    std::vector<std::pair<QString, QString>> chaves;
    // The keys stand in the same order as cidades(), so index i serves both. A name such as "São
    // José" is kept as "sao jose" and matches "sao j".
    for (const CidadeDto& c : cidades()) chaves.emplace_back(dobrarTexto(*c.descricao), c.siglaEstado->toLower());
    const QString procurado = QStringLiteral("sao j");
    for (auto _ : state) {
        std::vector<CidadeDto> out;
        // A city is taken when either its name or its state contains the text, and is copied once
        // even if both do.
        for (size_t i = 0; i < chaves.size(); ++i)
            if (chaves[i].first.contains(procurado) || chaves[i].second.contains(procurado)) out.push_back(cidades()[i]);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CidadesBusca_Referencia)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must precede the relative mkpath and any getDb, so that the database folder is made in the
    // temporary directory.
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Releases the database before the temporary directory is deleted at exit.
    SQFLiteHelper::closeDb();
    return 0;
}
