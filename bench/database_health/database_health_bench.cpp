// What the start-up check of the database file costs on a shop's worth of sales: 200,000 sales
// with 500,000 items and their indexes. The check runs only after a session that did not close
// the file, or once a day.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "shared/sqflite/database_health.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// One absolute path, so makeSales and the three benchmarks open the same file.
QString dbPath() { return QDir(workDir().path()).filePath(QStringLiteral("vendas.db")); }

// Fills the file once per process. Each benchmark calls it before its loop, so a filtered run
// finds the data too and the filling is never timed. The connection is local, and each benchmark
// then opens its own.
void makeSales()
{
    static bool made = false;
    if (made) return;
    made = true;
    Database db(dbPath());
    sqlite3* h = db.handle();
    // auto_vacuum comes first because SQLite takes it up only before the first table exists. The
    // closing BEGIN leaves one transaction open for all the inserts below; without it each row
    // would be its own commit.
    sqlite3_exec(h,
                 "PRAGMA auto_vacuum = INCREMENTAL;"
                 "CREATE TABLE venda (id_venda TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, data_hora_deletado TEXT, "
                 "data_hora_ultima_alteracao TEXT, id_dispositivo TEXT, numero INTEGER, status INTEGER, valor_total REAL, "
                 "valor_desconto REAL, observacao TEXT);"
                 "CREATE INDEX idx_venda_data ON venda (data_hora_criado);"
                 "CREATE TABLE venda_item (id_venda_item TEXT PRIMARY KEY NOT NULL, id_venda TEXT NOT NULL, id_produto TEXT, "
                 "descricao TEXT, quantidade REAL, valor_unitario REAL, valor_total REAL, data_hora_criado TEXT);"
                 "CREATE INDEX idx_venda_item_venda ON venda_item (id_venda);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* venda = nullptr;
    sqlite3_stmt* item = nullptr;
    // Everything is derived from ?1, so the data is the same on each run. Sale 13 gets an id that
    // starts with 0000000d, the date 2026-02-14T13:13 and a total of 13.99. Days go from 1 to 28,
    // which exist in every month.
    sqlite3_prepare_v2(h, "INSERT INTO venda VALUES (printf('%08x-0000-1000-8000-%012d', ?1, ?1), "
                          "printf('2026-%02d-%02dT%02d:%02d:00.000', 1 + ?1 % 12, 1 + ?1 % 28, ?1 % 24, ?1 % 60), NULL, NULL, "
                          "'00000000-0000-0000-0000-000000000001', ?1, 1, ?1 % 500 + 0.99, 0, NULL)",
                       -1, &venda, nullptr);
    // ?1 is the sale and ?2 the item's running number. The id_venda expression must stay the same
    // as the one that makes the sale's id above, or the items would belong to no sale.
    sqlite3_prepare_v2(h, "INSERT INTO venda_item VALUES (printf('%08x-0001-1000-8000-%012d', ?1, ?2), "
                          "printf('%08x-0000-1000-8000-%012d', ?1, ?1), printf('produto-%05d', ?2 % 3000), "
                          "printf('Produto número %d', ?2 % 3000), 1 + ?2 % 3, 9.9, 19.8, '2026-01-01T10:00:00.000')",
                       -1, &item, nullptr);
    int itens = 0;
    for (int v = 1; v <= 200000; ++v) {
        sqlite3_bind_int(venda, 1, v);
        sqlite3_step(venda);
        sqlite3_reset(venda);
        // The comparison adds 1 when true: sale 2 gets 2 items, sale 1 gets 3 and sale 5 gets 4.
        const int n = 2 + (v % 2) + (v % 5 == 0);  // 2.5 items a sale on average
        for (int i = 0; i < n; ++i) {
            sqlite3_bind_int(item, 1, v);
            // The counter runs on across sales and never restarts, which keeps the item ids
            // unique.
            sqlite3_bind_int(item, 2, ++itens);
            sqlite3_step(item);
            sqlite3_reset(item);
        }
    }
    sqlite3_finalize(venda);
    sqlite3_finalize(item);
    sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
}

void BM_QuickCheck_200kSales(benchmark::State& state)
{
    makeSales();
    for (auto _ : state) {
        // The file is opened anew in each pass, so the time includes the open;
        // BM_PlainOpen_200kSales shows how much of it that is.
        Database db(dbPath());
        DatabaseHealth::verificar(db);
    }
    // File size in units of 1,048,576 bytes, shown beside the time because the check's cost grows
    // with the file.
    state.counters["MB"] = double(QFileInfo(dbPath()).size()) / (1 << 20);
}

void BM_IntegrityCheck_200kSales(benchmark::State& state)
{
    makeSales();
    for (auto _ : state) {
        Database db(dbPath());
        // integrity_check also compares index entries with the table rows, so the indexes made in
        // makeSales add to its cost.
        benchmark::DoNotOptimize(db.scalar(QStringLiteral("PRAGMA integrity_check")));
    }
}

// What the start reads anyway: the schema and the version.
void BM_PlainOpen_200kSales(benchmark::State& state)
{
    makeSales();
    for (auto _ : state) {
        Database db(dbPath());
        benchmark::DoNotOptimize(db.userVersion());
        benchmark::DoNotOptimize(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")));
    }
}

}  // namespace

BENCHMARK(BM_QuickCheck_200kSales)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrityCheck_200kSales)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOpen_200kSales)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
