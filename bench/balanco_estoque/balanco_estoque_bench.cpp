// Finalising a 5,000-item count over 5,000 products through the service, beside 5,000 bare
// adjustment inserts (stock trigger on) in one transaction; reading 200 counts of 500 items
// through getFull, beside the bare join plus one IN read of the products; and the product
// suggestions over 50,000 products, one call per keystroke.
#include <benchmark/benchmark.h>

#include <functional>
#include <mutex>
#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include "balanco_fixture.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "raw_statement.h"
#include "shared/sqflite/creation_batch.h"

using namespace balanco_teste;

namespace {

// Times the stock count's finalising, reading and product suggestions, the first two beside
// hand-written SQL. The benchmarks share one database in a temporary folder: openDb fills it on
// its first call, and repo and service are single instances. State carries over between
// benchmarks, so prepararLeitura clears the counts that finalising left behind, and the
// suggestions, which enlarge the product table for good, are registered last. main sets the
// working directory before the first openDb.
constexpr int kProdutos = 5000;
constexpr int kContagens = 200;
constexpr int kItensPorContagem = 500;
constexpr int kSugestoes = 50000;

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString idProduto(int k) { return QStringLiteral("p%1").arg(k); }

// Products `de` to `ate` (exclusive) by one prepared statement in one transaction, their codes
// given. The insert triggers are off meanwhile: each one searches the whole table for the same
// description, which makes a bulk load quadratic; the rows written here never repeat one.
void inserirProdutos(Database& db, int de, int ate, const std::function<QString(int)>& descricao, const std::function<double(int)>& estoque)
{
    sqlite3* h = db.handle();
    // The raw handle goes around Database's own methods, so the mutex is held for the whole load.
    // Both callbacks run under it and should only compute their value.
    std::lock_guard lock(db.mutex());
    // DROP TRIGGER discards the trigger's text, so name and SQL are copied first and the copy
    // recreates it later. Triggers whose text lacks "INSERT ON produto" stay active.
    std::vector<std::pair<QByteArray, QByteArray>> gatilhos;
    {
        Stmt q(h, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'produto' AND sql LIKE '%INSERT ON produto%'");
        while (sqlite3_step(q.s) == SQLITE_ROW)
            gatilhos.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0)), reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1)));
    }
    const auto exec = [h](const QByteArray& sql) {
        if (sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h));
    };
    const auto texto = [h](const char* sql) {
        Stmt q(h, sql);
        return sqlite3_step(q.s) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0))) : QString();
    };
    const QString un = texto("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'");
    const QString kg = texto("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'KG'");
    const QString grupo = texto("SELECT id_prod_grupo FROM prod_grupo ORDER BY data_hora_criado LIMIT 1");
    Stmt sub(h, "SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ? LIMIT 1");
    sub.t(1, grupo);
    const QString subgrupo =
        sqlite3_step(sub.s) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(sub.s, 0))) : QString();
    exec("BEGIN");
    // Schema changes are transactional in SQLite: with the drop and the recreation inside the same
    // BEGIN and COMMIT, no committed state lacks the triggers.
    for (const auto& g : gatilhos) exec("DROP TRIGGER " + g.first);
    {
        Stmt produto(h, "INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                        "origem_mercadoria, codigo_produto, qtd_estoque, tipo_produto_composicao) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, 1)");
        const QString agora = DbTime::nowText();
        // The product code is k + 1, so a load starting at k = 5,000 begins with code 5,001 and
        // follows on from the first 5,000 products. Even k get UN, odd k get KG.
        for (int k = de; k < ate; ++k)
            produto.t(1, idProduto(k)).t(2, agora).t(3, descricao(k)).t(4, k % 2 ? kg : un).t(5, subgrupo).t(6, grupo).d(7, k + 1).d(8, estoque(k)).run();
    }
    for (const auto& g : gatilhos) exec(g.second);
    exec("COMMIT");
}

std::shared_ptr<Database> openDb()
{
    static bool ready = false;
    auto db = SQFLiteHelper::getDb();
    if (!ready) {
        ready = true;
        // Starting stock is k % 17, so product 20 starts with 3.
        inserirProdutos(*db, 0, kProdutos, [](int k) { return QStringLiteral("Produto %1").arg(k); }, [](int k) { return double(k % 17); });
    }
    return db;
}

std::shared_ptr<BalancoEstoqueRepositoryLocal> repo() {
    static auto r = std::make_shared<BalancoEstoqueRepositoryLocal>();
    return r;
}

BalancoEstoqueService& service()
{
    static BalancoEstoqueService s(repo(), std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()),
                                   std::make_shared<ProdAjusteEstoqueRepositoryLocal>(), nullptr);
    return s;
}

void BM_Finalizar_Service(benchmark::State& state)
{
    openDb();
    int versao = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Building the items stays off the clock. versao grows by one per round, so within a run a
        // product never gets the same value twice in a row: product 8 gets 8, then 0, then 1.
        std::vector<BalancoEstoqueItemDto> itens;
        itens.reserve(kProdutos);
        for (int k = 0; k < kProdutos; ++k) itens.push_back(item(idProduto(k), (versao + k) % 9, 0));
        BalancoEstoqueDto b = balanco(std::move(itens), EnumStatusBalancoEstoque::finalizado);
        ++versao;
        state.ResumeTiming();
        benchmark::DoNotOptimize(service().saveOrUpdate(b));
    }
}

void BM_Finalizar_AjustesCrus(benchmark::State& state)
{
    auto db = openDb();
    // Prepared once outside the loop, so a round pays for binding, stepping, the trigger and the
    // commit, but not for parsing.
    Stmt ajuste(db->handle(), "INSERT INTO prod_ajuste_estoque (id_prod_ajuste_estoque, data_hora_criado, id_produto, id_dispositivo, "
                              "qtd_ajuste) VALUES (?, ?, ?, ?, ?)");
    int versao = 0;
    for (auto _ : state) {
        const QString agora = DbTime::nowText();
        sqlite3_exec(db->handle(), "BEGIN", nullptr, nullptr, nullptr);
        // Product 0 gets -1, 0 and 1 in three successive rounds. These sum to zero, so the
        // adjustments do not drift however many rounds run.
        for (int k = 0; k < kProdutos; ++k)
            ajuste.t(1, UuidGenerator::v1()).t(2, agora).t(3, idProduto(k)).t(4, QStringLiteral("dispositivo")).d(5, (versao + k) % 3 - 1).run();
        sqlite3_exec(db->handle(), "COMMIT", nullptr, nullptr, nullptr);
        ++versao;
    }
}

// 200 pending counts of 500 items each, over the first 500 products; only they are read.
void prepararLeitura()
{
    static bool pronto = false;
    if (pronto) return;
    pronto = true;
    auto db = openDb();
    // Counts finalised earlier would upset the exact totals that both reading benchmarks check.
    // Items go before their counts, so none is left pointing at a deleted one.
    db->execute(QStringLiteral("DELETE FROM balanco_estoque_item"));
    db->execute(QStringLiteral("DELETE FROM balanco_estoque"));
    Transaction txn(*db);
    for (int c = 0; c < kContagens; ++c) {
        std::vector<BalancoEstoqueItemDto> itens;
        for (int k = 0; k < kItensPorContagem; ++k) itens.push_back(item(idProduto(k), k % 5, 1));
        BalancoEstoqueDto b = balanco(std::move(itens));
        repo()->saveInTransaction(b, txn);
    }
    txn.commit();
}

void BM_GetFull_Repositorio(benchmark::State& state)
{
    prepararLeitura();
    for (auto _ : state) {
        auto r = repo()->getFull();
        size_t itens = 0;
        for (const BalancoEstoqueDto& b : r) itens += b.itens.size();
        // The same rows as the bare join steps.
        if (r.size() != kContagens || itens != size_t(kContagens) * kItensPorContagem) state.SkipWithError("contagens");
        benchmark::DoNotOptimize(r);
    }
}

void BM_GetFull_JoinCru(benchmark::State& state)
{
    prepararLeitura();
    auto db = openDb();
    sqlite3* h = db->handle();
    for (auto _ : state) {
        // Prepared anew in each round, so parsing is timed too. The filter on deleted items
        // applies after the LEFT JOIN: a count without items still gives one row with null item
        // columns, while one whose items are all deleted gives none.
        Stmt join(h, "SELECT b.id_balanco_estoque, b.data_hora_criado, b.status, b.grupos, i.id_balanco_estoque_item, i.data_hora_criado, "
                     "i.qtd_estoque, i.estoque_anterior, i.id_produto FROM (SELECT * FROM balanco_estoque WHERE data_hora_deletado IS NULL "
                     "ORDER BY data_hora_criado DESC) b LEFT JOIN balanco_estoque_item i ON i.id_balanco_estoque = b.id_balanco_estoque "
                     "WHERE i.data_hora_deletado IS NULL ORDER BY b.data_hora_criado DESC, i.data_hora_criado DESC");
        std::vector<QString> ids;
        QSet<QString> vistos;
        size_t linhas = 0;
        while (sqlite3_step(join.s) == SQLITE_ROW) {
            ++linhas;
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(join.s, 0))));
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(join.s, 4))));
            benchmark::DoNotOptimize(sqlite3_column_double(join.s, 6));
            const QString p = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(join.s, 8)));
            // The set spots repeats and the vector fixes the binding order: 100,000 rows name just
            // 500 products, so the second query binds 500 values.
            if (!vistos.contains(p)) {
                vistos.insert(p);
                ids.push_back(p);
            }
        }
        QString sql = QStringLiteral("SELECT * FROM produto LEFT JOIN prod_unidade USING (id_prod_unidade) WHERE produto.id_produto IN (?");
        // The text already holds one placeholder, so the loop starts at 1 to end with exactly
        // ids.size() of them.
        for (size_t k = 1; k < ids.size(); ++k) sql += QStringLiteral(",?");
        sql += QLatin1Char(')');
        Stmt produtos(h, sql.toUtf8().constData());
        for (size_t k = 0; k < ids.size(); ++k) produtos.t(int(k) + 1, ids[k]);
        while (sqlite3_step(produtos.s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(produtos.s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(produtos.s, c));
        if (linhas != size_t(kContagens) * kItensPorContagem) state.SkipWithError("linhas");
    }
}

// Suggestions while "queijo minas" is typed, one search per keystroke, over 50,000 products.
void BM_Sugestoes_PorTecla(benchmark::State& state)
{
    // The static initialiser runs once, although the library may call this function several times
    // while it settles the iteration count; a second load would insert the same ids again.
    static BalancoEstoqueService* s = [] {
        auto db = openDb();
        const char* nomes[] = {"Queijo minas frescal", "Pão francês", "Leite integral", "Café torrado", "Açúcar cristal"};
        // The first added name is "Queijo minas frescal 5000", and one in five of the added names
        // starts with the typed text. The trailing number keeps descriptions distinct, as the load
        // with triggers off requires.
        inserirProdutos(
            *db, kProdutos, kSugestoes, [&nomes](int k) { return QStringLiteral("%1 %2").arg(QString::fromUtf8(nomes[k % 5])).arg(k); },
            [](int) { return 1.0; });
        service().carregarProdutos();
        return &service();
    }();
    const QString texto = QStringLiteral("queijo minas");
    int n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->getProdutosByText(texto.left(n)));
        // n runs from 1 to 12 and returns to 1 (12 % 12 + 1), so the reported time is an average
        // over the prefixes from "q" to the full text.
        n = n % texto.size() + 1;
    }
}

}  // namespace

BENCHMARK(BM_Finalizar_Service)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Finalizar_AjustesCrus)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GetFull_Repositorio)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GetFull_JoinCru)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Sugestoes_PorTecla)->Unit(benchmark::kMillisecond)->MinTime(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    CreationBatch::setCityRowsSource({});
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // The database is closed while its folder still exists; the static QTemporaryDir removes the
    // folder after main returns.
    SQFLiteHelper::closeDb();
    return 0;
}
