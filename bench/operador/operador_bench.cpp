// The authorisation log of one day, read with its operators and device, against the plain
// unjoined SELECT with the same conditions.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// The directory is created at the first call and removed when statics are destroyed, which happens
// after main returns.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QDateTime kInicio(QDate(2026, 1, 1), QTime(0, 0));
constexpr int kLinhas = 100000;
// One row every 86.4 seconds; popular() truncates each step to whole seconds.
constexpr int kPorDia = 1000;

// 100,000 rows over 100 days (1,000 a day), 20 operators, 4 devices, two in three granted.
void popular()
{
    // Both benchmarks call this, and the library may enter each one several times while it settles
    // the iteration count, so the flag keeps the rows from being inserted twice.
    static bool feito = false;
    if (feito) return;
    feito = true;
    auto db = SQFLiteHelper::getDb();
    // One transaction around all the inserts; otherwise SQLite would commit each row on its own.
    Transaction txn(*db);
    for (int i = 0; i < 20; ++i)
        db->execute(QStringLiteral("INSERT INTO operador (id_operador, data_hora_criado, nome, login, senha, funcao) "
                                   "VALUES (?, ?, ?, ?, 'x', ?)"),
                    {QStringLiteral("op%1").arg(i), DbTime::toText(kInicio), QStringLiteral("Operador %1").arg(i),
                     QStringLiteral("login%1").arg(i), i < 3 ? 0 : 1});
    for (int i = 0; i < 4; ++i)
        db->execute(QStringLiteral("INSERT INTO dispositivo_cliente (id_dispositivo_cliente, id_dispositivo, nome) VALUES (?, ?, ?)"),
                    {QStringLiteral("dc%1").arg(i), QStringLiteral("disp%1").arg(i), QStringLiteral("Caixa %1").arg(i)});
    const QString sql = QStringLiteral(
        "INSERT INTO log_autenticacao (id_log_autenticacao, data_hora_criado, id_operador_logado, id_operador_autorizador, "
        "autorizada, tipo_autenticacao, id_dispositivo, detalhes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kLinhas; ++i) {
        const bool autorizada = i % 3 != 0;
        // Multiplying before dividing keeps the fraction from building up: row 5 falls at 432 s,
        // not 430. The product reaches about 8.6 billion, hence qint64.
        const QDateTime quando = kInicio.addSecs(static_cast<qint64>(i) * 86400 / kPorDia);
        // The logged-in operator runs over op3 to op19. A granted row has i % 3 equal to 1 or 2,
        // so its authoriser is op1 or op2, and a denied row binds NULL there.
        db->execute(sql, {QStringLiteral("log%1").arg(i), DbTime::toText(quando), QStringLiteral("op%1").arg(3 + i % 17),
                          autorizada ? QVariant(QStringLiteral("op%1").arg(i % 3)) : QVariant(), autorizada ? 1 : 0, i % 14,
                          QStringLiteral("disp%1").arg(i % 4),
                          autorizada ? QStringLiteral("Permissão concedida para abrir a gaveta de dinheiro")
                                     : QStringLiteral("Permissão não concedida.")});
    }
    txn.commit();
}

FiltroRegistrosAutenticacao umDia(bool negadas)
{
    FiltroRegistrosAutenticacao f;
    f.dataHoraInicial = kInicio.addDays(50);
    // BETWEEN includes both ends, so the range stops one millisecond before the next midnight. Day
    // 50 holds rows 50000 to 50999: 1,000 with the denied ones, 667 without.
    f.dataHoraFinal = kInicio.addDays(51).addMSecs(-1);
    f.mostrarTentativasNegadas = negadas;
    return f;
}

// The same conditions over the log table alone, every column read.
int raw(bool negadas)
{
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    sqlite3_stmt* st = nullptr;
    const char* sql = negadas ? "SELECT * FROM log_autenticacao WHERE data_hora_deletado IS NULL AND data_hora_criado BETWEEN ? AND ?"
                              : "SELECT * FROM log_autenticacao WHERE data_hora_deletado IS NULL AND data_hora_criado BETWEEN ? AND ? "
                                "AND autorizada = 1";
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    const FiltroRegistrosAutenticacao f = umDia(negadas);
    // The bounds go through the same DbTime::toText as the stored dates, because BETWEEN compares
    // them here as text.
    const QByteArray ini = DbTime::toText(*f.dataHoraInicial).toUtf8(), fim = DbTime::toText(*f.dataHoraFinal).toUtf8();
    sqlite3_bind_text(st, 1, ini.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, fim.constData(), -1, SQLITE_TRANSIENT);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Each column is fetched as text, and DoNotOptimize stops the compiler from dropping reads
        // whose result is unused.
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

void BM_GetRegistos(benchmark::State& state)
{
    popular();
    const bool negadas = state.range(0) != 0;
    LogAutenticacaoRepositoryLocal repo;
    // The plain SELECT gives the expected count before timing starts, so a repository result of
    // another size fails the run.
    const int esperado = raw(negadas);
    for (auto _ : state) {
        const auto linhas = repo.getRegistos(umDia(negadas));
        benchmark::DoNotOptimize(linhas.data());
        if (static_cast<int>(linhas.size()) != esperado) state.SkipWithError("wrong rows");
    }
    state.counters["linhas"] = esperado;
}

void BM_RawUnjoined(benchmark::State& state)
{
    popular();
    const bool negadas = state.range(0) != 0;
    // raw() prepares and finalizes its statement at each call, so compiling the SQL is part of
    // this time.
    for (auto _ : state) benchmark::DoNotOptimize(raw(negadas));
}

}  // namespace

// Argument 0 reads granted rows only, 1 adds the denied ones.
BENCHMARK(BM_GetRegistos)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawUnjoined)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // The database is closed while the temporary directory still exists.
    SQFLiteHelper::closeDb();
    return 0;
}
