// The purge of the stored XML of issued notes, in batches of 200 with the free pages returned
// after each, against the plain form: one UPDATE of the four columns and one incremental vacuum.
// 100,000 notes of about 8 KB of XML each (QUELVO_BENCH_NOTAS changes the count). Each run works
// on its own copy of the same file. The batches must stay short so the progress stays live:
// "max_lote_ms" is the longest batch (UPDATE plus its vacuum).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

QTemporaryDir& benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString origem() { return QDir(benchDir().path()).filePath(QStringLiteral("notas.db")); }

int quantidadeNotas()
{
    const int n = qEnvironmentVariableIntValue("QUELVO_BENCH_NOTAS");
    return n > 0 ? n : 100000;
}

void criarNotas()
{
    static bool criado = false;
    if (criado) return;
    criado = true;
    Database db(origem());
    sqlite3* h = db.handle();
    sqlite3_exec(h,
                 "PRAGMA auto_vacuum = INCREMENTAL;"
                 "CREATE TABLE nota_fiscal (id_nota_fiscal TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
                 "data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, modelo TEXT NOT NULL, chave_acesso TEXT NOT NULL, "
                 "serie INTEGER NOT NULL, numero INTEGER NOT NULL, data_hora_emissao TEXT NOT NULL, valor_total REAL NOT NULL, "
                 "xml_enviado_autorizacao BLOB, xml_retornado_autorizacao BLOB, xml_enviado_cancelamento BLOB, "
                 "xml_retornado_cancelamento BLOB, situacao INTEGER NOT NULL, id_dispositivo TEXT NOT NULL);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // One note in 20 is cancelled (both exchanges), one in 50 was never sent (keeps its XML).
    sqlite3_prepare_v2(h,
                       "INSERT INTO nota_fiscal VALUES (printf('nf-%08d', ?1), '2026-01-01T10:00:00', NULL, NULL, '65', "
                       "printf('4226%040d', ?1), 1, ?1, '2026-01-01T10:00:00', 10.0, randomblob(4200), randomblob(3800), "
                       "CASE WHEN ?1 % 20 = 0 THEN randomblob(1200) END, CASE WHEN ?1 % 20 = 0 THEN randomblob(1400) END, "
                       "CASE WHEN ?1 % 50 = 0 THEN 0 WHEN ?1 % 20 = 0 THEN 3 ELSE 1 END, 'd1')",
                       -1, &st, nullptr);
    const int n = quantidadeNotas();
    for (int i = 1; i <= n; ++i) {
        sqlite3_bind_int(st, 1, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
}

QString copia(benchmark::State& state)
{
    state.PauseTiming();
    criarNotas();
    const QString destino = QDir(benchDir().path()).filePath(QStringLiteral("copia.db"));
    QFile::remove(destino);
    QFile::copy(origem(), destino);
    state.ResumeTiming();
    return destino;
}

void BM_PurgeEmLotes(benchmark::State& state)
{
    double maxLote = 0;
    int limpas = 0;
    for (auto _ : state) {
        const QString path = copia(state);
        Database db(path);
        using Clock = std::chrono::steady_clock;
        Clock::time_point anterior = Clock::now();
        bool primeiro = true;
        limpas = NotaFiscalService::limparXmls(db, [&](const QString&) {
            const Clock::time_point agora = Clock::now();
            if (!primeiro) maxLote = std::max(maxLote, std::chrono::duration<double, std::milli>(agora - anterior).count());
            primeiro = false;
            anterior = agora;
        });
    }
    state.counters["notas"] = limpas;
    state.counters["max_lote_ms"] = maxLote;
}

void BM_UmUpdateEUmVacuum(benchmark::State& state)
{
    for (auto _ : state) {
        const QString path = copia(state);
        Database db(path);
        db.execute(QStringLiteral("UPDATE nota_fiscal SET xml_enviado_autorizacao = NULL, xml_retornado_autorizacao = NULL, "
                                  "xml_enviado_cancelamento = NULL, xml_retornado_cancelamento = NULL WHERE situacao IN (1, 2, 3) "
                                  "AND (xml_enviado_autorizacao IS NOT NULL OR xml_retornado_autorizacao IS NOT NULL OR "
                                  "xml_enviado_cancelamento IS NOT NULL OR xml_retornado_cancelamento IS NOT NULL);"));
        db.executeScript(QStringLiteral("PRAGMA incremental_vacuum;"));
    }
}

}  // namespace

BENCHMARK(BM_PurgeEmLotes)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UmUpdateEUmVacuum)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
